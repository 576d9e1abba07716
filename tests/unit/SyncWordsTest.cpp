/*
 * Checks the sentences and short labels that SyncWords makes for a sync value. A case builds a
 * timeline entry from a value, a slot and a move, picks one of four scene orders through wordsFor,
 * and compares both wordings in full. The last test asks for scene names by slot, also for slots
 * outside the order.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sequence/ShowTimeline.h"
#include "sequence/SyncWords.h"

namespace {

using Move = ShowTimeline::SceneMove;

// Unknown means that no order was given, Empty that one was given with no scenes in it; the two
// are worded differently.
enum class Order { Unknown, Empty, IntroUnnamedOutro, IntroOnly };

SyncWords wordsFor(Order order)
{
    switch (order) {
    case Order::Unknown: return SyncWords();
    // The empty vector has to be written out, since SyncWords() without arguments stands for the
    // unknown order.
    case Order::Empty: return SyncWords(std::vector<std::string>());
    // The empty name is an unnamed scene that still takes up slot 1, so "outro" is slot 2.
    case Order::IntroUnnamedOutro: return SyncWords({"intro", "", "outro"});
    case Order::IntroOnly: return SyncWords({"intro"});
    }
    // Not reached for any of the four orders; it gives the function a return value on every path.
    return SyncWords();
}

struct WordsCase {
    const char* name;
    Order order;
    int value;
    // The slot the value runs in, not the one a Z00 leads to; -1 when no scene is current.
    int32_t slot;
    Move move;
    std::string does;  // in full
    std::string tick;  // in a few words
};

std::ostream& operator<<(std::ostream& out, const WordsCase& c)
{
    return out << c.name;
}

class SyncWordsOfAValue : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SyncWordsOfAValue, SaysWhatTheShowDoesInFullAndInAFewWords)
{
    const WordsCase& c = GetParam();
    ShowTimeline::Entry entry;
    // Entry holds the value as a byte, so a case has to stay within 0 to 255.
    entry.value = uint8_t(c.value);
    entry.slot = c.slot;
    entry.move = c.move;
    const SyncWords words = wordsFor(c.order);
    EXPECT_EQ(words.whatItDoes(entry), c.does);
    EXPECT_EQ(words.tickLabel(entry), c.tick);
}

// ToNext names the slot after the entry's: slot 0 gives "slot 1". The sentence has the value in
// decimal and the label in two hexadecimal digits, so 27 is "sync 27" and "Z1B", 10 is "sync 10"
// and "Z0A". Slot -1 reads "after the end of the show" when the order has scenes, but "no current
// scene (empty order)" when it has none. A slot past the last name is "no scene" in the sentence
// and its bare number in the label.
INSTANTIATE_TEST_SUITE_P(Values, SyncWordsOfAValue, ::testing::Values(
    WordsCase{"to_an_unnamed_scene", Order::IntroUnnamedOutro, 0, 0, Move::ToNext,
              "scene change to the unnamed scene (slot 1); runs on sync 0 of \"intro\"", "Z00 to unnamed"},
    WordsCase{"to_a_named_scene", Order::IntroUnnamedOutro, 0, 1, Move::ToNext,
              "scene change to \"outro\" (slot 2); runs on sync 0 of the unnamed scene", "Z00 to outro"},
    WordsCase{"ends_the_show", Order::IntroUnnamedOutro, 0, 2, Move::EndsShow,
              "scene change: end of the show; runs on sync 0 of \"outro\"", "Z00 end of show"},
    WordsCase{"repeated", Order::IntroUnnamedOutro, 0, 1, Move::Repeated,
              "scene change: already asked for at this step, so no second one; runs on sync 0 of the "
              "unnamed scene",
              "Z00 repeated"},
    WordsCase{"z00_after_the_end", Order::IntroUnnamedOutro, 0, -1, Move::None,
              "scene change; after the end of the show", "Z00 after the end"},
    WordsCase{"trigger", Order::IntroUnnamedOutro, 1, 0, Move::None,
              "white flash; runs on sync 1 of \"intro\"", "Z01 white flash"},
    WordsCase{"trigger_after_the_end", Order::IntroUnnamedOutro, 255, -1, Move::None,
              "slow fade to white; after the end of the show", "ZFF slow fade to white"},
    WordsCase{"list_only", Order::IntroUnnamedOutro, 7, 2, Move::None,
              "runs on sync 7 of \"outro\"", "Z07 on sync 7"},
    WordsCase{"unknown_order_z00", Order::Unknown, 0, 0, Move::ToNext,
              "scene change; runs on sync 0", "Z00 scene change"},
    WordsCase{"unknown_order_trigger", Order::Unknown, 27, 0, Move::None,
              "white flash; runs on sync 27", "Z1B white flash"},
    WordsCase{"empty_order_z00", Order::Empty, 0, -1, Move::EndsShow,
              "scene change: end of the show; runs on sync 0: no current scene (empty order)",
              "Z00 end of show"},
    WordsCase{"empty_order_value", Order::Empty, 5, -1, Move::None,
              "white pulse; runs on sync 5: no current scene (empty order)", "Z05 white pulse"},
    WordsCase{"to_a_slot_after_the_end", Order::IntroOnly, 0, 0, Move::ToNext,
              "scene change to no scene (slot 1); runs on sync 0 of \"intro\"", "Z00 to slot 1"},
    WordsCase{"in_a_slot_after_the_end", Order::IntroOnly, 10, 3, Move::None,
              "runs on sync 10 of no scene", "Z0A on sync 10"}),
    [](const ::testing::TestParamInfo<WordsCase>& tested) { return std::string(tested.param.name); });

TEST(SyncWords, NamesTheSceneOfEachSlot)
{
    struct Case {
        Order order;
        int32_t slot;
        const char* label;  // in a sentence
        const char* name;   // where room is short
    };
    // The first order has slots 0 to 2, so -1 and 3 test both sides of it. With an empty or
    // unknown order even slot 0 has no scene. The short name then falls back to the slot's number,
    // which keeps it apart from "unnamed", a scene that exists.
    for (const Case& c : std::vector<Case>{{Order::IntroUnnamedOutro, 0, "\"intro\"", "intro"},
                                           {Order::IntroUnnamedOutro, 1, "the unnamed scene", "unnamed"},
                                           {Order::IntroUnnamedOutro, -1, "no scene", "slot -1"},
                                           {Order::IntroUnnamedOutro, 3, "no scene", "slot 3"},
                                           {Order::Empty, 0, "no scene", "slot 0"},
                                           {Order::Unknown, 0, "no scene", "slot 0"}}) {
        const SyncWords words = wordsFor(c.order);
        // Order has no printer, so its number and the slot are added to tell which round failed.
        EXPECT_EQ(words.sceneLabel(c.slot), c.label) << int(c.order) << " slot " << c.slot;
        EXPECT_EQ(words.sceneName(c.slot), c.name) << int(c.order) << " slot " << c.slot;
    }
    // An empty order counts as known.
    EXPECT_FALSE(wordsFor(Order::Unknown).orderKnown());
    EXPECT_TRUE(wordsFor(Order::Empty).orderKnown());
}

}  // namespace
