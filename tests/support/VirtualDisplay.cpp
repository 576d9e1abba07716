/*
 * Starts Xvfb, learns through a pipe which display number it took, and runs shell lines against
 * that display.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/TestFiles.h"

VirtualDisplay::VirtualDisplay(int width, int height, bool resetsWhenLastClientLeaves)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    ChildLaunch launch;
    launch.argv = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-br"};
    if (!resetsWhenLastClientLeaves)
        launch.argv.push_back("-noreset");
    launch.keptDescriptor = ready[1];
    server = std::make_unique<ChildProcess>(launch);
    // While this copy of the writing end stayed open, the loop below would never see the pipe end
    // if the server failed.
    close(ready[1]);
    // Xvfb writes its display number once it takes connections; the pipe
    // closes without one when it could not start.
    char digit;
    std::string number;
    // Reading "99" and a line feed gives the name ":99".
    while (read(ready[0], &digit, 1) == 1 && digit != '\n')
        number += digit;
    close(ready[0]);
    if (!number.empty())
        name = ":" + number;
}

std::string VirtualDisplay::run(const std::string& line) const
{
    // The braces make the redirection cover every command in the line, and export passes the
    // display to each.
    return commandOutput("export DISPLAY=" + name + "; { " + line + "; } 2>/dev/null");
}
