// Test milkings walked in the real main window, offscreen, with the demo link program as the
// management system: as far as the steps go without the rack scanning.

#include "app/globals.h"
#include "dataset/cursor.h"
#include "gui/main_form.h"
#include "platform/ini_file.h"
#include "register/test_milking.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kDateQuestion = S("Provmjölkningsdatum ska lämnas blankt eller sättas\rtill datumet när "
                                "provmjölkningen avslutades!\r\rVill du fortsätta?");

// A data folder whose management system is the demo link program, with the header of a test
// milking of 2024-03-15 stored as the window left it.
class MainFormWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString install = m_env.ProgramFiles() + S("/DelPro Link SE");
        QDir().mkpath(install);
        ASSERT_TRUE(QFile::link(S(DRAVIK_DEMO_LINK_PATH), install + S("/DelProLink.exe")));
        m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=") + install
                            + S("\n"));
        ASSERT_TRUE(m_globals.Create());
        m_globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(S("Managementsystem"), S("Id"), 1);
        ini.WriteInteger(S("Managementsystem"), S("Method"), 0);
    }

    void StoreHeader(bool ordinary, bool after)
    {
        m_globals.ForNr = 5;
        m_globals.BesNr = 123456;
        m_globals.TestMilkingMode = ordinary ? 0 : 1;
        m_globals.ScanOrder = after ? 1 : 0;
        m_globals.TestDate = QDate(2024, 3, 15);
        ASSERT_TRUE(m_globals.Save(true));
    }

    static void Press(TMainForm& form, const char* button)
    {
        Find<QPushButton>(form, button)->click();
        Settle();
    }

    static int Step(TMainForm& form) { return form.Controller().Wizard().State(); }

    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
};

// Without analysis: 0 -> 2 -> 5 with the list in the grid; closing saves it and a new window
// resumes it at step 5.
TEST_F(MainFormWalk, WithoutAnalysisIsResumedAfterARestart)
{
    StoreHeader(false, true);
    int rows = 0;
    {
        TMainForm form(m_globals, false);
        form.show();
        Settle();
        ASSERT_EQ(Step(form), 0);
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(fetch.Done());
        ASSERT_EQ(Step(form), 5);
        EXPECT_TRUE(Find<QFrame>(form, "pnlGrid")->isVisible());
        EXPECT_TRUE(Find<QWidget>(form, "sbnImportKk")->isEnabled());
        rows = form.Controller().TestMilking().cdsData.RecordCount();
        EXPECT_GE(rows, 50);
        form.close();
    }
    TMainForm again(m_globals, false);
    again.show();
    Settle();
    EXPECT_EQ(Step(again), 5);
    EXPECT_EQ(again.Controller().TestMilking().cdsData.RecordCount(), rows);
    EXPECT_EQ(again.Instruction(), S("Komplettera med fler kor och eventuella tankprov"));
    EXPECT_EQ(m_port.PendingExpectations(), 0);
}

// An ordinary test milking, with "Före" through step 1 and with "Efter" straight to the fetch, up to
// the racks: step 3 marks, step 4 waits for the barcode reading.
TEST_F(MainFormWalk, OrdinaryTestUpToTheRacks)
{
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "Efter" : "Före");
        StoreHeader(true, after);
        TMainForm form(m_globals, false);
        form.show();
        Settle();
        if (!after) {
            Press(form, "btnNext");
            ASSERT_EQ(Step(form), 1);
            EXPECT_TRUE(Find<QFrame>(form, "pnlGrid")->isVisible());
        }
        m_port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
        m_port.Expect(S("54  lästa provkoppar"), TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(fetch.Done());
        ASSERT_EQ(Step(form), 3);
        EXPECT_EQ(form.Instruction(), S("Markera tomma provkoppar"));
        EXPECT_TRUE(form.Controller().TestMilking().ScanList());
        Press(form, "btnNext");
        EXPECT_EQ(Step(form), 4);
        m_port.Expect(S("Streckkodsläsning är inte avslutad!"), TMsgDlgType::Information, TMsgDlgBtn::OK,
                      TMsgDlgBtn::OK);
        Press(form, "btnNext");
        EXPECT_EQ(Step(form), 4);
        m_port.Expect(S("Vill du avbryta streckkodsläsning?"), TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
        Press(form, "btnBack");
        EXPECT_EQ(Step(form), 3);
        EXPECT_EQ(m_port.PendingExpectations(), 0);
        m_port.Expect(S("Vill du avsluta programmet och förlora alla streckkodsläsningar?"), TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
        form.close();
    }
}

} // namespace
