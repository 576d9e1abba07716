#include "sequence/ScreenOverlay.h"

// Stand-in until the overlay effects land: triggers are accepted and nothing
// is drawn.

void ScreenOverlay::init()
{
}

void ScreenOverlay::draw()
{
}

void ScreenOverlay::sync(int32_t n)
{
    (void)n;
}
