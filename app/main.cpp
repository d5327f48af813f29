#include "app/App.h"

#include <csignal>

int main(int argc, char** argv) {
    // A write to a pipe whose reader has gone (standard error piped into a program that ended), or
    // beyond the file size limit, fails with an error rather than ending the palette before it has
    // saved its settings. Child processes start with the default handling again.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return korvane::RunApplication(argc, argv);
}
