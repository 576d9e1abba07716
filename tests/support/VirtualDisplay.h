#pragma once

#include <memory>
#include <string>

#include "support/ChildProcess.h"

// An X server (Xvfb) of the test's own, with a black root window, so that
// nothing but the player's window is ever seen on it and tests running side
// by side never see each other's windows. Stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay();

    std::string name;  // ":N"; empty when the server could not start

private:
    std::unique_ptr<ChildProcess> server;
};
