/*
 * Passes both layer hooks to the overlay state pair TextObject also uses.
 */
#include "objects/Foreground.h"

#include "scene/ScreenSpace.h"

void Foreground::setLayerState()
{
    beginOverlayState();
}

void Foreground::finishLayerState()
{
    endOverlayState();
}
