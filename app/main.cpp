#include "app/App.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    if (std::optional<int> status = korvane::HandleCommandLine(argc, argv))
        return *status;
    return korvane::RunApplication(argc, argv);
}
