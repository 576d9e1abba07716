/*
 * A function-local static runs the window and GL setup once and keeps its result.
 */
#include "FuzzDisplay.h"

#include <cstdlib>

#include "shell/Player.h"

void openFuzzDisplay()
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
