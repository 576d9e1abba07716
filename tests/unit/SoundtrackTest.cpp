#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "GeneratedModules.h"
#include "audio/SoundSong.h"
#include "sequence/DemoSequence.h"
#include "support/TestFiles.h"

namespace {

const char* const soundtrackPath = TOOLS_DIR "/../show/data/soundtrack.xm";

std::vector<int> played;

void recordValue(void*, SoundSong*, int parameter)
{
    played.push_back(parameter);
}

// The show's globals and scenes are written around the soundtrack's sync
// timeline, so the bundled file must be exactly what the tool writes, and
// must play that timeline.
TEST(Soundtrack, IsTheToolsCurrentOutputAndPlaysItsTimeline)
{
    TempDir folder;
    const GeneratedModule fresh = generateModule("soundtrack", folder.path());
    const std::vector<uint8_t> bundled = fileBytes(soundtrackPath);
    ASSERT_FALSE(bundled.empty());
    EXPECT_TRUE(bundled == fileBytes(fresh.path)) << "regenerate show/data/soundtrack.xm";

    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bundled);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->currentTempo(), 125);
    played.clear();
    song->setSyncCallback(&recordValue);
    std::vector<int16_t> buffer(2 * 4096);
    while (!song->finished())
        song->render(buffer.data(), 4096, 44100);
    EXPECT_EQ(played, fresh.values());

    // Eleven scenes: ten changes and a final value 0 that ends the show, last.
    EXPECT_EQ(std::count(played.begin(), played.end(), 0), 11);
    EXPECT_EQ(played.back(), 0);
    EXPECT_NEAR(song->renderedFrames() / 44100.0, 168.96, 0.01);

    // The show puts every overlay effect on screen at least once.
    std::set<int> triggers;
    for (int value : played)
        if (overlayTrigger(uint8_t(value)) >= 0)
            triggers.insert(overlayTrigger(uint8_t(value)));
    EXPECT_EQ(triggers, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(std::count(played.begin(), played.end(), 27)) << "27 is the other white flash";
}

}  // namespace
