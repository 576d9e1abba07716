#pragma once

#include "objects/ScreenLayer.h"

// A backdrop on the near plane that writes no depth, so everything drawn
// after it covers it. Leaves blending and fog off for what follows.
class Background : public ScreenLayer {
protected:
    void setLayerState() override;
    void finishLayerState() override;
};
