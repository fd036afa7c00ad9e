#pragma once

#include <cstdint>
#include <functional>

// Why the current wizard step changed (stored as one byte).
enum TWizardChangeReason : std::uint8_t {
    wcrInitialize = 0, // the machine announces its current step without moving
    wcrNext = 1,       // the step was increased by one
    wcrBack = 2,       // the step was decreased by one
    wcrSetState = 3,   // the step was set directly
};

class TWizardStateMachine;

// After a change: the handler sees the new step and may replace it through the reference; the
// machine keeps whatever the handler leaves there.
using TWizardStateChangeEvent =
    std::function<void(TWizardStateMachine* sender, std::uint8_t& state, TWizardChangeReason reason)>;
// Before a move: allow starts true; the handler sees the old step and the direction (wcrNext or
// wcrBack) and may refuse by setting allow to false.
using TWizardStateChangingEvent =
    std::function<void(TWizardStateMachine* sender, bool& allow, std::uint8_t state, TWizardChangeReason direction)>;

// Counts the steps of the test-milking wizard (0 to 7) and tells its owner about every move. It
// knows nothing of what the steps mean: the owner's two handlers do all the work.
class TWizardStateMachine
{
public:
    static constexpr std::uint8_t LastState = 7;

    TWizardStateMachine() = default;
    virtual ~TWizardStateMachine() = default;
    TWizardStateMachine(const TWizardStateMachine&) = delete;
    TWizardStateMachine& operator=(const TWizardStateMachine&) = delete;

    std::uint8_t State() const { return m_state; }
    // Stores the step as given (no range check, no question) and announces it with wcrSetState.
    void SetState(std::uint8_t value);

    // Announces the current step with wcrInitialize; the machine does not move.
    void Initialize();
    // Asks, then moves one step forward (not beyond the last step) and announces the move.
    void Next();
    // Asks, then moves one step back (not below 0) and announces the move.
    void Back();

    TWizardStateChangeEvent OnStateChange;
    TWizardStateChangingEvent OnStateChanging;

protected:
    // Fire their event when a handler is assigned; a subclass may override them.
    virtual void DoStateChange(TWizardChangeReason reason);
    virtual void DoStateChanging(bool& allow, std::uint8_t state, TWizardChangeReason direction);

private:
    std::uint8_t m_state = 0;
};
