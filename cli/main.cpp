// volute-sim: the flight of the window, computed from a shell.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "cli/sim.h"
#include "locale/locale.h"
#include "qtmessages/qtmessages.h"

int main(int argc, char** argv) {
    // Qt's own messages stay quiet unless VOLUTE_QT_MESSAGES asks for them.
    RouteQtMessages();
    // A closed standard stream gets /dev/null in its place, so that no file
    // the program opens takes its number and receives what is meant for it.
    bool stdoutClosed = false;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) stdoutClosed = true;
        const int null = ::open("/dev/null", O_WRONLY);
        if (null != -1 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    // The separator of the user's locale, read as the window reads it.
    return RunVoluteSim(std::vector<std::string>(argv + 1, argv + argc),
                        SystemDecimalSeparator().toStdString(),
                        {std::cin, std::cout, std::cerr, stdoutClosed});
}
