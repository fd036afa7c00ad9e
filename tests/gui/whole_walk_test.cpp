// A whole ordinary test milking in the real main window, offscreen: the header, the event-data
// fetch window with the demo link program, the racks, the barcode reading, the list, the check
// against the cow recording and the send in their windows against the data-service simulator on
// loopback, ending with the receipt and the list moved to the numbered backups.

#include "foundation/globals.h"
#include "gui/main_form.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "tools/sim_process.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Hemligt-730"_s;
constexpr TMsgDlgButtons kOkCancel = TMsgDlgBtn::OK | TMsgDlgBtn::Cancel;
constexpr TMsgDlgButtons kYesNo = TMsgDlgBtn::Yes | TMsgDlgBtn::No;

class WholeWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.Url().startsWith(u"http://127.0.0.1:"_s)) << m_sim.Url().toStdString();
        ASSERT_TRUE(m_env.InstallDemoLink(QStringLiteral(DRAVIK_DEMO_LINK_PATH)));
        ASSERT_TRUE(m_globals.Create());
        m_globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 1);
        ini.WriteInteger(u"Managementsystem"_s, u"Method"_s, 0);
        ini.WriteBool(u"Misc"_s, u"UseFake"_s, true);
        // The header of an ordinary test milking with "Efter", home consumption given.
        m_globals.Load();
        m_globals.ForNr = 5;
        m_globals.BesNr = 123456;
        m_globals.TestMilkingMode = 0;
        m_globals.ScanOrder = 1;
        m_globals.TestDate = QDate(2024, 3, 15);
        m_globals.HfMan1 = 2;
        m_globals.HfKg1 = u"150"_s;
        // The data service of the simulator, reached directly.
        m_globals.URL = m_sim.Url();
        m_globals.SendMethod = 0;
        m_globals.FetchMethod = 0;
        m_globals.UserId = u"anna"_s;
        m_globals.Password = kPassword;
        m_globals.SaveCredentials();
        ASSERT_TRUE(m_globals.Save(true));
        ini.WriteInteger(u"Export"_s, u"Metod"_s, 0);
        ini.WriteInteger(u"Import"_s, u"Metod"_s, 0);
    }

    QString DataFile(const QString& name) const { return QDir(m_env.DataFolder()).filePath(name); }

    static void Press(TMainForm& form, const char* button)
    {
        Find<QPushButton>(form, button)->click();
        Settle();
    }
    static int Step(TMainForm& form) { return form.Controller().StepCounter().State(); }

    TSimulator m_sim{{u"--user"_s, u"anna:"_s + kPassword}};
    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
};

TEST_F(WholeWalk, OrdinaryTestFromTheHeaderToTheReceipt)
{
    TMainForm form(m_globals, false);
    form.show();
    Settle();
    ASSERT_EQ(Step(form), 0);

    // Step 2: the fetch window runs the demo link program; the scan list is built.
    m_port.Expect(u"Provmjölkningsdatum ska lämnas blankt eller sättas\rtill datumet när provmjölkningen "
                  "avslutades!\r\rVill du fortsätta?"_s,
                  TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
    m_port.Expect(u"54  lästa provkoppar"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Its settings button first opens "Kommunikation", closed with OK.
    {
        const TModalDriver settings("KommInstDlg", [](QWidget& dialog) { ClickButtons(dialog, {"bbnOk"}); });
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnInst", "bbnStart", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(fetch.Done());
        EXPECT_TRUE(settings.Done());
    }
    ASSERT_EQ(Step(form), 3);
    EXPECT_EQ(TIniFile(m_globals.SettingsFileName()).ReadDate(u"Settings"_s, u"TestDate"_s, QDate()),
              QDate(2024, 3, 15))
        << "the test milking's state is written again after the settings";

    // Steps 3 and 4: no empty vials; every barcode read by "Simulera".
    Press(form, "btnNext");
    ASSERT_EQ(Step(form), 4);
    // The 54 vials fill one rack and part of the next.
    m_port.Expect(u"Byt kassett!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    auto* fake = Find<QPushButton>(form, "btnFake");
    for (int i = 0; i < 100 && fake->isVisible() && !m_globals.ScanningDone; ++i)
        Press(form, "btnFake");
    EXPECT_TRUE(m_globals.ScanningDone);
    Press(form, "btnNext");
    ASSERT_EQ(Step(form), 5);
    EXPECT_GT(form.Controller().TestMilking().cdsData.RecordCount(), 0);

    // Step 5: the check against the cow recording in its window, then the send in its own.
    m_port.Expect(u"Du bör kontrollera listan mot kokontrollen innan du fortsätter.\r\rVill du kontrollera nu?"_s,
                  TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel, TMsgDlgBtn::Yes);
    m_port.Expect(u"Alla kor i kokontrollen finns med i listan!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    {
        const TModalDriver check("ZunImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnImport", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(check.Done());
    }
    ASSERT_EQ(Step(form), 5);
    EXPECT_FALSE(form.Controller().TestMilking().cdsImpKk.IsEmpty());

    m_port.Expect(u"Är alla sjuka kor rapporterade?"_s, TMsgDlgType::Confirmation, kYesNo, TMsgDlgBtn::Yes);
    m_port.Expect(u"Sänd data?\r\rVikigt! Filen är överförd först när bekräftelseruta\rmed datum och antal "
                  "överförda poster visas."_s,
                  TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
    const qsizetype lists = m_port.ListWindows().size();
    {
        const TModalDriver send("ZunExportDlg", [](QWidget& dialog) { ClickButtons(dialog, {"bbnExport"}); });
        Press(form, "btnNext");
        EXPECT_TRUE(send.Done());
    }
    EXPECT_EQ(Step(form), 7);
    ASSERT_EQ(m_port.ListWindows().size(), lists + 1);
    EXPECT_TRUE(m_port.ListWindows().last().lines.value(0).startsWith(u"KVITTO"_s))
        << m_port.ListWindows().last().lines.join(u" / "_s).toStdString();
    EXPECT_EQ(m_port.PendingExpectations(), 0);

    form.close();
    EXPECT_FALSE(QFileInfo::exists(DataFile(u"data.xml"_s)));
    EXPECT_TRUE(QFileInfo::exists(DataFile(u"data.001"_s)));
}

} // namespace
