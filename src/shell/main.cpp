// The entry point: the standard descriptors first, then the terminal, the
// session and the command line, then the mode it leads to, which ends the
// program itself.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "term/terminal.h"
#include "term/tty.h"
#include "shell/cmdline.h"
#include "shell/session.h"

namespace {

// A closed standard descriptor would be taken by the next file or socket
// opened, and the screen or the banner would be written there: each one is
// opened on /dev/null first. The lowest free descriptor is the one opened.
void OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    OpenStandardDescriptors();
    Term = StartTerminal([] { std::exit(1); });  // no keyboard left to wait for
    Session session;
    ApplyArguments(session, argc, argv);
    RunMode(session);
}
