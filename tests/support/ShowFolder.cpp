#include "support/ShowFolder.h"

int ShowFolder::loadGlobals(DemoSequence& sequence, const std::string& globals)
{
    dir.write("data/globals.ksc", globals);
    WorkingDirectory inside(dir.path());
    StdoutCapture capture;
    const int result = sequence.loadGlobals("data\\globals.ksc");
    output = capture.finish();
    return result;
}
