/*
 * Moves a one-byte step counter and surrounds each move with two notifications: a question that
 * can refuse it and an announcement afterwards.
 */
#include "foundation/wizard_state_machine.h"

void TWizardStateMachine::SetState(std::uint8_t value)
{
    m_state = value;
    DoStateChange(wcrSetState);
}

void TWizardStateMachine::Initialize()
{
    DoStateChange(wcrInitialize);
}

void TWizardStateMachine::Next()
{
    bool allow = true;
    DoStateChanging(allow, m_state, wcrNext);
    // The range test follows the question, so the handler is asked even at step 7, where nothing
    // then moves or is announced.
    if (!allow || m_state >= LastState)
        return;
    ++m_state;
    DoStateChange(wcrNext);
}

void TWizardStateMachine::Back()
{
    bool allow = true;
    DoStateChanging(allow, m_state, wcrBack);
    if (!allow || m_state == 0)
        return;
    --m_state;
    DoStateChange(wcrBack);
}

void TWizardStateMachine::DoStateChange(TWizardChangeReason reason)
{
    if (OnStateChange)
        OnStateChange(this, m_state, reason);
}

void TWizardStateMachine::DoStateChanging(bool& allow, std::uint8_t state, TWizardChangeReason direction)
{
    if (OnStateChanging)
        OnStateChanging(this, allow, state, direction);
}
