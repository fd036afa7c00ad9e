#pragma once

#include "workflow/step_dialogs.h"

#include <functional>

class QWidget;
class TGlobals;
class TTestMilking;

// The step dialogs of a test milking as windows: each Execute shows its dialog modally over the
// parent for one use. The main window installs them in place of the window-free start actions.

// Opens the communication settings, on the page "Direktkommunikation" when asked; true when they
// were closed with OK.
using TOpenCommSettings = std::function<bool(bool directPage)>;

// What the three windows share.
struct TStepDialogContext
{
    TGlobals& globals;
    TTestMilking& testMilking;
    bool testMode = false;
    QWidget* parent = nullptr;
    TOpenCommSettings openSettings;
};

// "Hämta från managementsystem" with the test date; its result and the 7-day flag.
class TEventDataFetchWindow final : public TEventDataFetchDialog
{
public:
    explicit TEventDataFetchWindow(TStepDialogContext context)
        : m_context(std::move(context))
    {}
    bool Execute(const QDate& testDate, bool* sevenDayMode) override;

private:
    TStepDialogContext m_context;
};

// "Sänd till kokontroll" with "Aktuellt material" chosen and locked; done when the file was built
// and its send confirmed.
class TSendWindow final : public TSendDialog
{
public:
    explicit TSendWindow(TStepDialogContext context)
        : m_context(std::move(context))
    {}
    bool Execute() override;

private:
    TStepDialogContext m_context;
};

// "Hämta från kokontrollen"; done when data was fetched.
class TKkFetchWindow final : public TKkFetchDialog
{
public:
    explicit TKkFetchWindow(TStepDialogContext context)
        : m_context(std::move(context))
    {}
    bool Execute(const QDate& testDate) override;

private:
    TStepDialogContext m_context;
};
