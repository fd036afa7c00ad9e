#pragma once

#include "workflow/step_dialogs.h"

class TGlobals;
class TTestMilking;

// The send dialog's start button without the window: the send file is built (with its archive
// copy and the questions about earlier sends) and then sent by the method stored in the settings
// ("Export" / "Metod"): directly to the data service, or saved where the user chooses followed by
// "Lyckades sändningen?".
class TSendStart final : public TSendDialog
{
public:
    TSendStart(TGlobals& globals, TTestMilking& testMilking);
    bool Execute() override;

private:
    TGlobals& m_globals;
    TTestMilking& m_testMilking;
};

// The cow-recording fetch dialog's start button without the window: the herd's data comes from
// the data service or from a file the user chooses, by the method stored in the settings
// ("Import" / "Metod"), and is read into cdsImpKk.
class TKkFetchStart final : public TKkFetchDialog
{
public:
    TKkFetchStart(TGlobals& globals, TTestMilking& testMilking);
    bool Execute(const QDate& testDate) override;

private:
    TGlobals& m_globals;
    TTestMilking& m_testMilking;
};
