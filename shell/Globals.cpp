// The program-lifetime singletons, defined in one place so that they are
// built in this order and torn down in the reverse one: the demo sequence,
// whose teardown releases the music, goes before the music player, and the
// scenes, which point into the material library, go before the library.
#include "assets/Material.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "shell/FrameClock.h"

FrameClock frameClock;
MusicPlayer musicPlayer;
ScreenOverlay screenOverlay;
Material materialLibrary;
DemoSequence demoSequence;
