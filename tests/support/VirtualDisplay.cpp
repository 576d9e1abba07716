#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay()
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    ChildLaunch launch;
    launch.argv = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", "-br"};
    launch.keptDescriptor = ready[1];
    server = std::make_unique<ChildProcess>(launch);
    close(ready[1]);
    // Xvfb writes its display number once it takes connections; the pipe
    // closes without one when it could not start.
    char digit;
    std::string number;
    while (read(ready[0], &digit, 1) == 1 && digit != '\n')
        number += digit;
    close(ready[0]);
    if (!number.empty())
        name = ":" + number;
}
