/*
 * Sets up display and GL state in a static initializer, so later calls skip it.
 */
#include "BenchWindow.h"

#include <cstdlib>

#include "shell/Player.h"

void openBenchWindow()
{
    static const bool open = [] {
        if (!openDisplay(windowedVideoFlags))
            return false;
        setUpGl();
        setFixedGlState();
        return true;
    }();
    if (!open)
        std::abort();
}
