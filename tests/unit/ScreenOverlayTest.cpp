/*
 * Checks which effect each numbered trigger starts on the screen overlay, for how long, in which
 * direction and under which name. Each test starts from an initialised overlay and a clock at
 * 12.5, sends triggers through sync, and compares a snapshot of the effects with one built by
 * hand. The program's global clock is deliberately set to another time and put back afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "OverlayState.h"
#include "base/FrameClock.h"
#include "sequence/ScreenOverlay.h"

namespace {

class ScreenOverlayTriggers : public ::testing::Test {
protected:
    void SetUp() override
    {
        overlay.init();
        // The program's clock stands elsewhere: the overlay reads only the
        // clock it is given.
        frameClock = FrameClock{};
        // An effect that read the global clock by mistake would start at 99 instead of 12.5 and
        // fail the comparison.
        frameClock.now = 99.0;
        clock.now = 12.5;
        overlay.tempoUnit = testTempoUnit;
    }
    void TearDown() override { frameClock = FrameClock{}; }
    ScreenOverlay overlay;
    FrameClock clock;
};

enum class Slot { WhiteFade, BlackFade, WhitePulse, BlackDip };

struct TriggerCase {
    int trigger;
    Slot slot;
    double seconds;  // with tempoUnit 0.25
    bool reverse;
    const char* name;  // what the authoring tools call it
};

std::ostream& operator<<(std::ostream& out, const TriggerCase& c)
{
    return out << "trigger " << c.trigger;
}

class TriggerTable : public ScreenOverlayTriggers,
                     public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTable, StartsItsEffectNowForItsDurationAndTouchesNoOther)
{
    const TriggerCase& c = GetParam();
    // Starts from the state without any trigger and changes one slot, so the comparison also
    // catches a trigger that touches another effect.
    OverlayEffects expected = effectsAfter(clock, {});
    switch (c.slot) {
    // Mind the order of the values: fades list their end before their start, the pulse and the dip
    // their start first. Trigger 6 gives an end of 12.5 + 4.25 = 16.75.
    case Slot::WhiteFade: expected.whiteFade = {12.5 + c.seconds, 12.5, c.reverse}; break;
    case Slot::BlackFade: expected.blackFade = {12.5 + c.seconds, 12.5, c.reverse}; break;
    case Slot::WhitePulse: expected.whitePulse = {12.5, 12.5 + c.seconds}; break;
    case Slot::BlackDip: expected.blackDip = {12.5, 12.5 + c.seconds}; break;
    }
    overlay.sync(c.trigger, clock);
    EXPECT_TRUE(sameEffects(effectsOf(overlay), expected));
    EXPECT_STREQ(ScreenOverlay::triggerName(c.trigger), c.name);
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerTable, ::testing::Values(
    TriggerCase{0, Slot::WhiteFade, 0.2, false, "white flash"},
    TriggerCase{1, Slot::WhiteFade, 0.5, true, "fade to white"},
    TriggerCase{2, Slot::BlackFade, 0.5, false, "fade to black"},
    TriggerCase{3, Slot::BlackFade, 1.0, true, "fade in from black"},
    TriggerCase{4, Slot::WhitePulse, 0.5, false, "white pulse"},
    TriggerCase{5, Slot::BlackDip, 0.5, false, "black dip"},
    TriggerCase{6, Slot::WhiteFade, 4.25, true, "slow fade to white"}),
    [](const ::testing::TestParamInfo<TriggerCase>& tested) {
        return "trigger_" + std::to_string(tested.param.trigger);
    });

TEST_F(ScreenOverlayTriggers, IgnoresNumbersWithoutAnEffect)
{
    // 7 is the first number past the table, which ends at 6, and -1 lies below it.
    for (int n : {7, 8, 27, 255, -1}) {
        overlay.sync(n, clock);
        EXPECT_EQ(ScreenOverlay::triggerName(n), nullptr) << n;
    }
    EXPECT_TRUE(sameEffects(effectsOf(overlay), effectsAfter(clock, {})));
}

TEST_F(ScreenOverlayTriggers, ALaterTriggerOfTheWhiteFadeReplacesTheRunningOneWithItsDirection)
{
    // This fade would run reversed until 16.75. Trigger 0 at 13.0 must replace its start, end and
    // direction together.
    overlay.sync(6, clock);
    clock.now = 13.0;
    overlay.sync(0, clock);
    EXPECT_EQ(overlay.whiteFade.startTime, 13.0);
    EXPECT_DOUBLE_EQ(overlay.whiteFade.endTime, 13.2);
    EXPECT_FALSE(overlay.whiteFade.reverse);
}

TEST_F(ScreenOverlayTriggers, InitClearsEveryEffect)
{
    // Together the seven triggers fill all four slots. The last one for the black fade is trigger
    // 3, which is reversed, so init really has a flag to clear.
    for (int n = 0; n < 7; ++n)
        overlay.sync(n, clock);
    overlay.init();
    EXPECT_TRUE(sameEffects(effectsOf(overlay), OverlayEffects{}));
    EXPECT_EQ(overlay.whiteFade.endTime, 0.0);
    EXPECT_FALSE(overlay.blackFade.reverse);
}

}  // namespace
