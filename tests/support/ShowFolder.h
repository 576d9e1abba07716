#pragma once

#include <string>

#include "sequence/DemoSequence.h"
#include "support/TestFiles.h"

// A temporary show folder: data\globals.ksc and scene scripts, read by a
// DemoSequence of the test's own with the folder as working directory.
class ShowFolder {
public:
    // Writes a scene script below the folder.
    void script(const std::string& relative, const std::string& text) const
    {
        dir.write(relative, text);
    }
    // Writes the globals file, reads it, and returns loadGlobals' result;
    // what the read printed is kept in `output`.
    int loadGlobals(DemoSequence& sequence, const std::string& globals);

    TempDir dir;
    std::string output;
};

// A "scenes" line naming `name` `names` times.
std::string scenesLine(int names, const std::string& name = "a");
