#pragma once

#include "objects/ScreenLayer.h"

// A picture laid over everything drawn before it, ignoring depth and blended
// by its alpha. Leaves alpha blending on and fog off for what follows.
class Foreground : public ScreenLayer {
protected:
    void setLayerState() override;
    void finishLayerState() override;
};
