/*
 * Checks the step machine of a wizard: the question asked before a move, the announcement after it
 * and the step that results. The fixture sets both handlers and writes each event to a log, so the
 * tests compare the order of events as well as the final step. Two fields steer the handlers:
 * allowMoves refuses moves, and replaceWith changes the step on arrival. The last tests use a
 * machine without handlers and a subclass that overrides the same two points.
 */
#include "foundation/wizard_state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records both events as readable lines: "changing 3 next", "change 4 next".
class WizardStateMachine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        machine.OnStateChanging = [this](TWizardStateMachine* sender, bool& allow, std::uint8_t state,
                                         TWizardChangeReason direction) {
            EXPECT_EQ(sender, &machine);
            EXPECT_TRUE(allow) << "allow must start true";
            log.push_back("changing " + std::to_string(state) + ' ' + Name(direction));
            // The answer goes back through the reference; false makes the machine stay where it
            // is.
            allow = allowMoves;
        };
        machine.OnStateChange = [this](TWizardStateMachine* sender, std::uint8_t& state, TWizardChangeReason reason) {
            EXPECT_EQ(sender, &machine);
            log.push_back("change " + std::to_string(state) + ' ' + Name(reason));
            // Logged above first, so the log shows the step the machine arrived at, not its
            // replacement. The value is used up at once, so it affects one change only.
            if (replaceWith >= 0) {
                state = static_cast<std::uint8_t>(replaceWith);
                replaceWith = -1;
            }
        };
    }

    static std::string Name(TWizardChangeReason reason)
    {
        switch (reason) {
        case wcrInitialize: return "init";
        case wcrNext: return "next";
        case wcrBack: return "back";
        case wcrSetState: return "set";
        }
        return "?";
    }

    TWizardStateMachine machine;
    std::vector<std::string> log;
    bool allowMoves = true;
    int replaceWith = -1; // the next OnStateChange writes this step into the reference
};

using Log = std::vector<std::string>;

TEST_F(WizardStateMachine, ReasonsHaveTheirStoredValues)
{
    // Fixes the numbers and the size of one byte, so a reordered or widened enumeration is noticed
    // here.
    EXPECT_EQ(static_cast<int>(wcrInitialize), 0);
    EXPECT_EQ(static_cast<int>(wcrNext), 1);
    EXPECT_EQ(static_cast<int>(wcrBack), 2);
    EXPECT_EQ(static_cast<int>(wcrSetState), 3);
    EXPECT_EQ(sizeof(TWizardChangeReason), 1u);
}

TEST_F(WizardStateMachine, InitializeAnnouncesTheCurrentStepWithoutAsking)
{
    EXPECT_EQ(machine.State(), 0);
    machine.Initialize();
    EXPECT_EQ(log, (Log{"change 0 init"}));
    EXPECT_EQ(machine.State(), 0);
}

TEST_F(WizardStateMachine, NextAsksWithTheOldStepAndAnnouncesTheNewOne)
{
    machine.Next();
    machine.Next();
    machine.Back();
    EXPECT_EQ(log,
              (Log{"changing 0 next", "change 1 next", "changing 1 next", "change 2 next", "changing 2 back",
                   "change 1 back"}));
    EXPECT_EQ(machine.State(), 1);
}

TEST_F(WizardStateMachine, StopsAtTheLastStepAndAtZeroButStillAsks)
{
    machine.SetState(7);
    // SetState logs a change of its own; clearing leaves just the events of the move under test.
    log.clear();
    machine.Next();
    // The question is asked before the limit is applied, so at step 7 it appears without a change
    // after it.
    EXPECT_EQ(log, (Log{"changing 7 next"}));
    EXPECT_EQ(machine.State(), 7);

    machine.SetState(0);
    log.clear();
    machine.Back();
    EXPECT_EQ(log, (Log{"changing 0 back"}));
    EXPECT_EQ(machine.State(), 0);
}

TEST_F(WizardStateMachine, RefusedMoveChangesNothing)
{
    machine.SetState(3);
    log.clear();
    allowMoves = false;
    machine.Next();
    machine.Back();
    EXPECT_EQ(log, (Log{"changing 3 next", "changing 3 back"}));
    EXPECT_EQ(machine.State(), 3);
}

TEST_F(WizardStateMachine, HandlerMayReplaceTheStepAndTheNextMoveStartsThere)
{
    // Skipping step 1: the handler turns the arrival at 1 into step 2.
    replaceWith = 2;
    machine.Next();
    EXPECT_EQ(machine.State(), 2);
    machine.Next();
    // The second question already names step 2, the replacement, and the move goes on from there
    // to 3.
    EXPECT_EQ(log, (Log{"changing 0 next", "change 1 next", "changing 2 next", "change 3 next"}));
    EXPECT_EQ(machine.State(), 3);

    // Falling back after a failed action: the handler returns to the step it came from.
    replaceWith = 3;
    // The machine arrives at 4, and the handler writes 3 back.
    machine.Next();
    EXPECT_EQ(machine.State(), 3);
}

TEST_F(WizardStateMachine, SetStateStoresAnyValueWithoutAsking)
{
    machine.SetState(5);
    machine.SetState(200);
    EXPECT_EQ(log, (Log{"change 5 set", "change 200 set"}));
    EXPECT_EQ(machine.State(), 200);
    // Beyond the last step Next does nothing, Back still counts down.
    log.clear();
    machine.Next();
    machine.Back();
    EXPECT_EQ(log, (Log{"changing 200 next", "changing 200 back", "change 199 back"}));
}

TEST(WizardStateMachineWithoutHandlers, MovesSilently)
{
    TWizardStateMachine machine;
    machine.Initialize();
    for (int i = 0; i < 10; ++i)
        machine.Next();
    // Ten moves from step 0 end at 7, the last step; the extra three have no effect.
    EXPECT_EQ(machine.State(), 7);
    machine.Back();
    EXPECT_EQ(machine.State(), 6);
}

// A subclass sees every change through the overridable operations, in place of the handlers.
class TCountingMachine : public TWizardStateMachine
{
public:
    int changes = 0;
    int questions = 0;

protected:
    void DoStateChange(TWizardChangeReason reason) override
    {
        ++changes;
        // The base operation runs the handler, so an override that leaves this call out silences
        // OnStateChange.
        TWizardStateMachine::DoStateChange(reason);
    }
    void DoStateChanging(bool& allow, std::uint8_t state, TWizardChangeReason direction) override
    {
        ++questions;
        // Set before the base call, so a handler still has the last word.
        allow = state < 2;
        TWizardStateMachine::DoStateChanging(allow, state, direction);
    }
};

TEST(WizardStateMachineSubclass, OverridesTakePart)
{
    TCountingMachine machine;
    machine.Next();
    machine.Next();
    // Steps 0 and 1 are below 2 and may be left, step 2 may not: three questions but two changes.
    machine.Next(); // refused by the override at step 2
    EXPECT_EQ(machine.State(), 2);
    EXPECT_EQ(machine.questions, 3);
    EXPECT_EQ(machine.changes, 2);
}

} // namespace
