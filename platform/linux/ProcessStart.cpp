// The process made fit to run before the toolkit starts (its standard descriptors, its quit signals),
// and Xlib's words on a broken display connection left to the program once the toolkit has started.
#include "platform/linux/ProcessStart.h"

#include "platform/Native.h"
#include "platform/linux/QuitSignals.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fw {
namespace {

// A program started with a standard descriptor closed (`korvane 2>&-`) would hand that number to the
// next file or connection it opens: the X connection could become standard error, and every
// diagnostic line would then be written into the X protocol. Each closed one is opened on /dev/null;
// the lower ones are open by then, so open() gives exactly that number.
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// The toolkit talks to the display partly through Xlib, and its answer to a broken connection is
// three lines (its own, then Xlib's "XIO: fatal IO error ...") and exit(1). The exit stays; the
// lines go, for the program says in one line what happened, as it closes as at Quit.
int OnDisplayConnectionBroken(Display*) {
    return 0; // Xlib ends the process when this returns
}

} // namespace

void PrepareProcess() {
    OpenStandardDescriptors();
    linuxplatform::CatchQuitSignalsForTheRun();
}

void linuxplatform::QuietDisplayConnectionLoss() {
    XSetIOErrorHandler(&OnDisplayConnectionBroken);
}

} // namespace fw
