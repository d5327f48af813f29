// Korvane: the command line first, then the toolkit, then the runtime that owns everything of the
// program; scope ends them in reverse.
#include "app/CommandLine.h"
#include "app/Runtime.h"
#include "framework/Application.h"
#include "framework/Platform.h"
#include "platform/Native.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    fw::PrepareProcess(); // first: the standard descriptors, the quit signals
    // A write to a pipe whose reader has gone (standard error piped into a program that ended), or
    // beyond the file size limit, fails with an error rather than ending the palette before it has
    // saved its settings. Child processes start with the default handling again.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    if (std::optional<int> status = korvane::HandleCommandLine(argc, argv))
        return *status;
    if (std::string why = fw::PrepareToolkit(); !why.empty()) {
        std::cerr << "korvane: " << why << std::endl;
        return 1;
    }
    fw::Application application(argc, argv);
    application.UseToolkitLanguage("ja"); // every text the user sees is Japanese, the toolkit's buttons too
    korvane::Runtime runtime;
    return runtime.Run();
}
