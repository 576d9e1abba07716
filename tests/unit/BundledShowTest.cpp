#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/LineReader.h"
#include "base/WordList.h"

namespace {

// The first words of every line of the bundled show's scene scripts, and the
// types its "new" lines make.
struct ShowVocabulary {
    std::set<std::string> commands;
    std::set<std::string> objectTypes;
};

ShowVocabulary readShowScripts()
{
    ShowVocabulary used;
    for (const auto& entry : std::filesystem::directory_iterator(SHOW_DIR "/data")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".ksc" || name == "globals.ksc" || name == "materials.ksc")
            continue;
        LineReader reader(254);
        EXPECT_TRUE(reader.open(entry.path().string())) << name;
        std::string line;
        while (reader.nextLine(line)) {
            WordList words;
            words.splitWords(line);
            used.commands.insert(words.wordAt(0));
            if (words.wordAt(0) == "new")
                used.objectTypes.insert(words.wordAt(1));
        }
    }
    return used;
}

// The bundled show doubles as the authors' example: it shows every command
// and every object type at work.
TEST(BundledShow, ScriptsUseEveryCommandAndObjectType)
{
    const ShowVocabulary used = readShowScripts();
    for (const char* command :
         {"on", "new", "end", "select", "jump", "speed", "lookat", "rotation", "rotate", "rotating",
          "position", "sync", "curve", "looping", "enabled", "visable", "moving", "load", "scale",
          "minscale", "maxscale", "scalespeed"})
        EXPECT_TRUE(used.commands.count(command)) << command;
    for (const char* type :
         {"camera", "cube", "point", "invcube", "vball", "stdmodel", "chessfloor", "torusknot",
          "background", "foreground", "text", "fog", "skybox", "square", "symbols"})
        EXPECT_TRUE(used.objectTypes.count(type)) << type;
}

}  // namespace
