// The application object and the program's start-up.
#pragma once

#include "framework/Application.h"

namespace korvane {

class App : public fw::Application {
public:
    using fw::Application::Application;
};

// Starts the program: the application object with its menu bar, the palette, the event loop; then
// clean-up. Returns the exit code.
int RunApplication(int& argc, char** argv);

} // namespace korvane
