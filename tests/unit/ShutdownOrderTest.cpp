#include <gtest/gtest.h>

#include "GeneratedModules.h"
#include "assets/FontTextures.h"
#include "assets/Material.h"
#include "script/Scene.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"
#include "support/TestFiles.h"

namespace {

// What the end of the run had released when a scene object was destroyed.
struct WhatWasGone {
    bool destroyed = false;
    bool musicReleased = false;
    bool materialsKept = false;
    bool fontsKept = false;
};

// A scene object that takes note of the shutdown's progress as it goes.
class ShutdownWitness : public SceneObject {
public:
    explicit ShutdownWitness(WhatWasGone& notebook) : notes(notebook) {}
    ~ShutdownWitness() override
    {
        notes.destroyed = true;
        notes.musicReleased = !musicPlayer.song && !musicPlayer.sound.ready();
        notes.materialsKept = materialLibrary.lookup("witnessed") != nullptr;
        notes.fontsKept = fontTextures.first.hasPixels() && fontTextures.second.hasPixels();
    }

private:
    WhatWasGone& notes;
};

// Font sheets as loaded, without GL (a unit test has no context).
void giveFontSheetsPixels()
{
    for (Texture* sheet : {&fontTextures.first, &fontTextures.second}) {
        sheet->width = sheet->height = 1;
        ASSERT_TRUE(sheet->allocatePixels());
    }
    fontTextures.pending = false;
}

// The font sheets are GL resources like the materials' textures: released
// here, by the shutdown, not by their destructor among the program's statics.
TEST(ReleaseShow, ReleasesTheMusicThenTheScenesThenTheMaterialsAndFontSheets)
{
    TempDir folder;
    const GeneratedModule module = generateModule("flow", folder.path());
    musicPlayer.init(1);
    musicPlayer.load(module.path);
    ASSERT_TRUE(musicPlayer.song);
    musicPlayer.play();

    auto* material = new Material;
    material->name = "witnessed";
    materialLibrary.append(material);

    WhatWasGone notes;
    auto* scene = new Scene;
    demoSequence.headScene.appendScene(scene);
    scene->root.addObject(new ShutdownWitness(notes));
    demoSequence.order[0] = scene;
    demoSequence.current = scene;
    giveFontSheetsPixels();

    releaseShow();
    EXPECT_TRUE(notes.destroyed);
    EXPECT_TRUE(notes.musicReleased);
    EXPECT_TRUE(notes.materialsKept);
    EXPECT_TRUE(notes.fontsKept);
    EXPECT_EQ(demoSequence.headScene.next, nullptr);
    EXPECT_EQ(demoSequence.current, nullptr);
    EXPECT_EQ(demoSequence.order[0], nullptr);
    EXPECT_EQ(materialLibrary.lookup("witnessed"), nullptr);
    EXPECT_FALSE(fontTextures.first.hasPixels());
    EXPECT_FALSE(fontTextures.second.hasPixels());
    EXPECT_TRUE(fontTextures.pending);  // a later show loads them afresh

    std::vector<uint8_t> stale;  // values that arrived before the release
    musicPlayer.takeSyncValues(stale);
}

}  // namespace
