/*
 * Writes a globals file into the temporary folder, has a DemoSequence read it from there while
 * capturing the output, and builds "scenes" lines of a chosen length.
 */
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

std::string scenesLine(int names, const std::string& name)
{
    std::string line = "scenes";
    for (int i = 0; i < names; ++i)
        line += " " + name;
    return line + "\n";
}
