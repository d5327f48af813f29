// Dispatch and Quit.
#include "framework/Runtime.h"

#include <QCoreApplication>
#include <iostream>

namespace fw {

void Dispatch(std::string_view handler, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        std::cerr << "korvane: unhandled " << error.what() << " in " << handler << std::endl;
    } catch (...) {
        std::cerr << "korvane: unhandled exception in " << handler << std::endl;
    }
}

void Quit(int code) {
    QCoreApplication::exit(code);
}

} // namespace fw
