// "Hämta från managementsystem": the window's controls wired to TEventDataImport (activation, the
// days-back field, a start with a chosen answer file, the show buttons, the settings button), and
// the main window's communication settings writing the test milking's state again.

#include "dataset/csv.h"
#include "foundation/globals.h"
#include "gui/event_data_import_dlg.h"
#include "gui/main_form.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "tools/sim_process.h"
#include "widget_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// The fixture sets up a management system that is chosen and installed, so a test only writes the
// settings in which it differs. Members are constructed in declaration order and destroyed in
// reverse: env and port are there before globals and tm, and outlive them.
class EventDataImportDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no dialog is opened
        // on globals that were not created.
        ASSERT_TRUE(globals.Create());
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        // "DelPro Link SE" with its install folder.
        const QString install = env.ProgramFiles() + u"/DelPro Link SE"_s;
        QDir().mkpath(install);
        env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir="_s + install
                          + u"\n"_s);
        // Id 1 and Method 1 make the dialog open on the management system with the file choice;
        // tests that need the link program or the web API overwrite one of these before they build
        // the dialog.
        TIniFile ini(globals.SettingsFileName());
        ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 1);
        ini.WriteInteger(u"ImportEvents"_s, u"Method"_s, 1);
        ini.WriteString(u"ImportEvents"_s, u"DaysBack"_s, u"45"_s);
    }
    // Each call builds a new TIniFile on the settings file, so a test does not keep one that was
    // opened before the dialog wrote to it.
    TIniFile Ini() const { return TIniFile(globals.SettingsFileName()); }

    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    TTestMilking tm;
};

TEST_F(EventDataImportDlg, ActivationShowsTheStoredStateAndClosingStoresIt)
{
    for (const bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "days back limited" : "not limited");
        // The limit belongs to the system with Id 1, so it is stored in the section with that
        // number; the Id itself is in the section without one.
        Ini().WriteBool(u"Managementsystem1"_s, u"LimitDaysBack"_s, limit);
        TEventDataImportDlg dlg(globals, tm, false);
        dlg.show();
        Settle();
        EXPECT_EQ(dlg.windowTitle(), u"Hämta från managementsystem"_s);
        EXPECT_EQ(Find<QComboBox>(dlg, "cboMethod")->currentIndex(), 1);
        EXPECT_TRUE(Find<QComboBox>(dlg, "cboMethod")->isVisible());
        EXPECT_FALSE(Find<QLineEdit>(dlg, "edtWebAPI")->isVisible());
        EXPECT_EQ(Find<QGroupBox>(dlg, "gbxDaysBack")->isVisible(), limit);
        auto* days = Find<QLineEdit>(dlg, "edtDaysBack");
        // The stored 45 is loaded into the field in both rounds, also when its group box is
        // hidden.
        EXPECT_EQ(days->text(), u"45"_s);

        // Letters are dropped with a beep; "0" becomes empty on leaving the field.
        days->clear();
        // The port lives through both rounds, so beeps are compared with the count taken here: the
        // letters a and b give two more, and the digits 1 and 2 stay.
        const int beeps = port.Beeps();
        QTest::keyClicks(days, u"a1b2"_s);
        EXPECT_EQ(days->text(), u"12"_s);
        EXPECT_EQ(port.Beeps(), beeps + 2);
        days->setText(u"0"_s);
        // QLineEdit does not emit editingFinished on setText, so the test emits it in place of the
        // user leaving the field.
        emit days->editingFinished();
        EXPECT_EQ(days->text(), QString());
        // The box goes from the stored 1 to 0, so the 0 read below can only come from closing; the
        // default of -1 would show a missing key.
        Find<QComboBox>(dlg, "cboMethod")->setCurrentIndex(0);
        Find<QPushButton>(dlg, "bbnClose")->click();
        EXPECT_EQ(Ini().ReadInteger(u"ImportEvents"_s, u"Method"_s, -1), 0);
        // The field was empty on closing, and 80 is what then stands in the file: neither the old
        // 45 nor 0.
        EXPECT_EQ(Ini().ReadInteger(u"ImportEvents"_s, u"DaysBack"_s, -1), 80);
        // Closing has just overwritten both keys, and the second round expects index 1 and 45
        // again.
        Ini().WriteInteger(u"ImportEvents"_s, u"Method"_s, 1);
        Ini().WriteString(u"ImportEvents"_s, u"DaysBack"_s, u"45"_s);
    }
}

TEST_F(EventDataImportDlg, StartWithAChosenFileShowsTheResultAndTheLists)
{
    TEventDataImportDlg dlg(globals, tm, false);
    dlg.show();
    Settle();
    EXPECT_FALSE(Find<QGroupBox>(dlg, "gbxResult")->isVisible());
    port.AnswerOpenFile(u"" DRAVIK_TEST_DATA_DIR "/adis/import_rejected.ads"_s);
    const TShowCounter progress(Find<QWidget>(dlg, "pbrProgress"));
    auto* reading = Find<QLabel>(dlg, "lblProgress");
    const TShowCounter caption(reading);
    Find<QPushButton>(dlg, "bbnStart")->click();
    EXPECT_EQ(progress.shows, 1) << "the progress bar while the answer is read";
    // "Läser ADIS-fil..." is drawn, whole, while the answer is read (no event loop runs meanwhile).
    EXPECT_EQ(reading->text(), u"Läser ADIS-fil..."_s);
    EXPECT_GE(caption.paints, 1);
    EXPECT_GE(caption.paintedSize.width(), reading->sizeHint().width());
    EXPECT_GE(caption.paintedSize.height(), reading->sizeHint().height());
    EXPECT_FALSE(Find<QWidget>(dlg, "pbrProgress")->isVisible());
    EXPECT_EQ(Find<QPlainTextEdit>(dlg, "memResult")->toPlainText(),
              u"Inga poster inlästa\n5 felaktiga rader\n3 felaktiga identiteter"_s);
    EXPECT_TRUE(Find<QGroupBox>(dlg, "gbxResult")->isVisible());
    EXPECT_TRUE(Find<QGroupBox>(dlg, "gbxMethod")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(dlg, "bbnStart")->isEnabled());
    EXPECT_FALSE(dlg.Result());

    auto* errorList = Find<QPushButton>(dlg, "bbnShowErrorList");
    ASSERT_TRUE(errorList->isVisible());
    errorList->click();
    ASSERT_EQ(port.ListWindows().size(), 1);
    EXPECT_EQ(port.ListWindows()[0].caption, u"Fellista"_s);
    EXPECT_EQ(port.ListWindows()[0].lines.size(), 3);
    auto* adisFile = Find<QPushButton>(dlg, "bbnShowAdisOutFile");
    ASSERT_TRUE(adisFile->isVisible());
    adisFile->click();
    ASSERT_EQ(port.Opened().size(), 1);
    EXPECT_TRUE(port.Opened()[0].endsWith(u".dat"_s, Qt::CaseInsensitive)) << port.Opened()[0].toStdString();

    // A later start rebuilds the memo and the list.
    port.AnswerOpenFile(u"" DRAVIK_TEST_DATA_DIR "/adis/import_store.ads"_s);
    Find<QPushButton>(dlg, "bbnStart")->click();
    EXPECT_TRUE(dlg.Result());
    EXPECT_TRUE(Find<QPlainTextEdit>(dlg, "memResult")->toPlainText().startsWith(u"2 utgångar inlästa\n"_s));
    errorList->click();
    ASSERT_EQ(port.ListWindows().size(), 2);
    EXPECT_EQ(port.ListWindows()[1].lines, QStringList{u"Identitet saknas för löpnummer: 11"_s});
}

// The settings button asks for the management system's page and loads the settings again after OK.
TEST_F(EventDataImportDlg, SettingsButtonReloadsAfterOk)
{
    TEventDataImportDlg dlg(globals, tm, false);
    QList<bool> pages;
    dlg.SetOpenSettings([&](bool directPage) {
        pages << directPage;
        TIniFile ini(globals.SettingsFileName());
        ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 0);
        return pages.size() == 2; // cancelled once, then OK
    });
    dlg.show();
    Settle();
    Find<QPushButton>(dlg, "bbnInst")->click();
    EXPECT_EQ(dlg.windowTitle(), u"Hämta från managementsystem"_s);
    Find<QPushButton>(dlg, "bbnInst")->click();
    EXPECT_EQ(pages, (QList<bool>{false, false}));
    EXPECT_EQ(dlg.windowTitle(), u"Hämta mjölkningsdata (direktkommunikation)"_s);
    EXPECT_TRUE(Find<QLineEdit>(dlg, "edtWebAPI")->isVisible());
    EXPECT_FALSE(Find<QComboBox>(dlg, "cboMethod")->isVisible());
}

// The link program runs while the window handles its events: meanwhile "St&arta" and "&Stäng" are
// disabled and the dialog does not close; afterwards the answer is in the memo.
TEST_F(EventDataImportDlg, TheWindowKeepsRunningWhileTheLinkProgramWorks)
{
    // The demo link program behind a script that first waits half a second.
    const QString link = env.ProgramFiles() + u"/DelPro Link SE/DelProLink.exe"_s;
    // The exec replaces the shell with the demo program, so the dialog gets that program's own
    // exit status; the quoted "$@" hands its arguments on unchanged.
    env.WriteFile(link, "#!/bin/sh\nsleep 0.5\nexec '" DRAVIK_DEMO_LINK_PATH "' \"$@\"\n");
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    ASSERT_TRUE(QFile::setPermissions(link, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Method 0 runs the link program; with the 1 from SetUp the dialog would ask for an answer
    // file.
    Ini().WriteInteger(u"ImportEvents"_s, u"Method"_s, 0);
    TEventDataImportDlg dlg(globals, tm, false);
    dlg.SetTestDate(QDate(2024, 3, 15));
    dlg.show();
    Settle();
    auto* start = Find<QPushButton>(dlg, "bbnStart");
    bool seenRunning = false;
    QTimer watch;
    watch.setInterval(20);
    // The timer can only fire while click() is running if the dialog handles events meanwhile.
    // With a tick every 20 ms and a script that sleeps 500 ms there is room for about 25 ticks,
    // and one is enough.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The disabled start button is the sign that the run is on; seenRunning lets the checks
        // run just once.
        if (start->isEnabled() || seenRunning)
            return;
        seenRunning = true;
        EXPECT_FALSE(Find<QPushButton>(dlg, "bbnClose")->isEnabled());
        EXPECT_FALSE(Find<QGroupBox>(dlg, "gbxMethod")->isVisible());
        dlg.reject();
        EXPECT_TRUE(dlg.isVisible()) << "closed during the run";
    });
    watch.start();
    start->click();
    watch.stop();
    // Without this check a run that blocked the event loop would pass, as none of the checks in
    // the timer would have been made.
    EXPECT_TRUE(seenRunning);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(dlg.Result());
    EXPECT_TRUE(Find<QGroupBox>(dlg, "gbxResult")->isVisible());
    EXPECT_TRUE(Find<QPlainTextEdit>(dlg, "memResult")->toPlainText().contains(u" inläst"_s));
}

// Without a management system the window asks the simulator's web API: a wrong password is
// refused with the message for 401 and nothing is fetched; the right one fills the memo.
TEST_F(EventDataImportDlg, DirectModeAgainstTheSimulator)
{
    TSimulator sim({u"--user"_s, u"anna:Hemligt-15"_s, u"--herd"_s, u"12345"_s, u"--today"_s, u"2024-03-15"_s});
    ASSERT_TRUE(sim.WebApiUrl().startsWith(u"http://127.0.0.1:"_s)) << sim.WebApiUrl().toStdString();
    Ini().WriteInteger(u"Managementsystem"_s, u"Id"_s, 0);
    globals.ForNr = 7;
    globals.BesNr = 12345;
    globals.BaseURI = sim.WebApiUrl();
    globals.UserId = u"anna"_s;
    TEventDataImportDlg dlg(globals, tm, false);
    dlg.SetTestDate(QDate(2024, 3, 15));
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), u"Hämta mjölkningsdata (direktkommunikation)"_s);
    EXPECT_TRUE(Find<QLineEdit>(dlg, "edtWebAPI")->isVisible());
    for (const QString& password : {u"Fel-losen"_s, u"Hemligt-15"_s}) {
        SCOPED_TRACE(password.toStdString());
        const bool right = password == u"Hemligt-15"_s;
        globals.Password = password;
        globals.SaveCredentials();
        if (!right)
            port.Expect(u"Felaktig användaridentitet eller felaktigt lösenord!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                        TMsgDlgBtn::OK);
        const TShowCounter info(Find<QWidget>(dlg, "pnlInfo"));
        Find<QPushButton>(dlg, "bbnStart")->click();
        Settle();
        EXPECT_EQ(info.shows, 1) << "\"Hämtar data...\" while the web API is asked";
        EXPECT_EQ(dlg.Result(), right);
        EXPECT_EQ(tm.cdsImpMlk.IsEmpty(), !right);
        EXPECT_EQ(Find<QGroupBox>(dlg, "gbxResult")->isVisible(), right);
        const QString memo = Find<QPlainTextEdit>(dlg, "memResult")->toPlainText();
        EXPECT_EQ(memo.contains(u" individuella mjölkningar inlästa"_s), right) << memo.toStdString();
        EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
        EXPECT_FALSE(Find<QLineEdit>(dlg, "edtDaysBack")->isReadOnly());
        EXPECT_TRUE(Find<QPushButton>(dlg, "bbnStart")->isEnabled());
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

// The memo and the rows of the four import tables: what a fetch that fails or is cancelled leaves
// as it was.
QStringList Snapshot(TTestMilking& tm, const TEventDataImportDlg& dlg)
{
    QStringList shot{Find<QPlainTextEdit>(dlg, "memResult")->toPlainText()};
    for (TCursor* table : {&tm.cdsImpUtg, &tm.cdsImpSinSj, &tm.cdsImpMlk, &tm.cdsImpHull})
        shot << (table->TablePtr() ? Csv::Write(*table) : u"(none)"_s);
    return shot;
}

// While the web API is asked the panel "Hämtar data..." offers "Avbryt": a query that gets no
// answer (the milkings, after departures and dry-offs came) is ended at once with its message,
// long before the time-outs; a second start and closing are refused meanwhile; the tables and
// the memo of the fetch before stay as they were, and the dialog closes afterwards.
TEST_F(EventDataImportDlg, AvbrytEndsTheWebApiExchange)
{
    env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=60000\n"
                      "SendTimeout=60000\nReceiveTimeout=60000\n"_s);
    const QStringList args{u"--user"_s, u"anna:Hemligt-15"_s, u"--herd"_s, u"12345"_s, u"--today"_s, u"2024-03-15"_s};
    TSimulator sim(args);
    TSimulator silent(args + QStringList{u"--misbehave"_s, u"slow:Milking"_s});
    ASSERT_TRUE(silent.WebApiUrl().startsWith(u"http://127.0.0.1:"_s)) << silent.WebApiUrl().toStdString();
    Ini().WriteInteger(u"Managementsystem"_s, u"Id"_s, 0);
    globals.ForNr = 7;
    globals.BesNr = 12345;
    globals.BaseURI = sim.WebApiUrl();
    globals.UserId = u"anna"_s;
    globals.Password = u"Hemligt-15"_s;
    globals.SaveCredentials();
    TEventDataImportDlg dlg(globals, tm, false);
    dlg.SetTestDate(QDate(2024, 3, 15));
    dlg.show();
    Settle();
    Find<QPushButton>(dlg, "bbnStart")->click();
    Settle();
    ASSERT_TRUE(dlg.Result());
    const QStringList before = Snapshot(tm, dlg);
    ASSERT_GT(tm.cdsImpMlk.RecordCount(), 0);

    globals.BaseURI = silent.WebApiUrl();
    port.Expect(u"Kommunikationen med webb-service '%1/v1/Milking/12345' avbröts. Inget svar har tagits emot; "
                "listan och filerna är som förut."_s.arg(silent.WebApiUrl()),
                TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    bool sawWork = false;
    QTimer::singleShot(1000, &dlg, [&] {
        auto* cancel = Find<QPushButton>(dlg, "bbnCancel");
        sawWork = Find<QWidget>(dlg, "pnlInfo")->isVisible() && cancel->isVisible() && cancel->isEnabled()
            && !Find<QPushButton>(dlg, "bbnStart")->isEnabled() && !Find<QPushButton>(dlg, "bbnClose")->isEnabled();
        QMetaObject::invokeMethod(Find<QPushButton>(dlg, "bbnStart"), "clicked"); // refused
        dlg.reject();                                                             // refused
        EXPECT_TRUE(dlg.isVisible());
        cancel->click();
    });
    QElapsedTimer clock;
    clock.start();
    Find<QPushButton>(dlg, "bbnStart")->click();
    EXPECT_LT(clock.elapsed(), 30000); // not the minutes of the time-outs
    Settle();
    EXPECT_TRUE(sawWork);
    EXPECT_EQ(port.PendingExpectations(), 0);
    EXPECT_EQ(Snapshot(tm, dlg), before);
    EXPECT_TRUE(dlg.Result()) << "the fetch before still counts";
    EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(dlg, "bbnStart")->isEnabled());
    Find<QPushButton>(dlg, "bbnClose")->click();
    EXPECT_FALSE(dlg.isVisible());
}

// A link program that hangs: "Avbryt" of the panel "Hämtar data..." ends it (the process is gone)
// with its message; what it wrote of an answer is removed, the answer of the fetch before is back
// in its place, the tables and the memo are as they were, and the dialog closes afterwards.
TEST_F(EventDataImportDlg, AvbrytEndsALinkProgramThatHangs)
{
    const QString install = env.ProgramFiles() + u"/DelPro Link SE"_s;
    const QString link = install + u"/DelProLink.exe"_s;
    const auto useLink = [&](const char* answerMode) {
        env.WriteFile(link,
                      QByteArray("#!/bin/sh\nDRAVIK_DEMO_ANSWER=") + answerMode
                          + " exec '" DRAVIK_DEMO_LINK_PATH "' \"$@\"\n");
        ASSERT_TRUE(QFile::setPermissions(link, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    useLink("");
    Ini().WriteInteger(u"ImportEvents"_s, u"Method"_s, 0);
    TEventDataImportDlg dlg(globals, tm, false);
    dlg.SetTestDate(QDate(2024, 3, 15));
    dlg.show();
    Settle();
    Find<QPushButton>(dlg, "bbnStart")->click();
    ASSERT_TRUE(dlg.Result());
    const QStringList before = Snapshot(tm, dlg);
    const QString answer = install + u"/isoout.dat"_s; // the ON line of the request
    const QByteArray answerBefore = TTestEnvironment::ReadFile(answer);
    ASSERT_FALSE(answerBefore.isEmpty());

    useLink("hang");
    port.Expect(u"Kommunikationsprogrammet avbröts innan det var klart. Inget svar har lästs in; listan och filerna "
                "är som förut."_s,
                TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    const QString log = install + u"/iso.log"_s;
    QFile::remove(log);
    qint64 pid = 0;
    bool sawWork = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &dlg, [&] {
        // Once the program hangs (it has noted its number in its log).
        const QByteArray text = TTestEnvironment::ReadFile(log);
        const qsizetype at = text.indexOf("Hanging: pid ");
        if (pid != 0 || at < 0)
            return;
        pid = text.mid(at + 13).trimmed().toLongLong();
        auto* cancel = Find<QPushButton>(dlg, "bbnCancel");
        sawWork = Find<QWidget>(dlg, "pnlInfo")->isVisible() && cancel->isVisible() && cancel->isEnabled()
            && !Find<QPushButton>(dlg, "bbnStart")->isEnabled() && !Find<QPushButton>(dlg, "bbnClose")->isEnabled();
        QMetaObject::invokeMethod(Find<QPushButton>(dlg, "bbnStart"), "clicked"); // refused
        dlg.reject();                                                             // refused
        EXPECT_TRUE(dlg.isVisible());
        cancel->click();
    });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    Find<QPushButton>(dlg, "bbnStart")->click();
    watch.stop();
    EXPECT_LT(clock.elapsed(), 60000); // not the five minutes it would hang
    ASSERT_GT(pid, 0) << "the link program never hung";
    EXPECT_TRUE(sawWork);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the link program still runs";
    EXPECT_EQ(port.PendingExpectations(), 0);
    EXPECT_EQ(TTestEnvironment::ReadFile(answer), answerBefore);
    EXPECT_FALSE(QFileInfo::exists(install + u"/~infile.tmp"_s));
    EXPECT_EQ(Snapshot(tm, dlg), before);
    EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
    EXPECT_TRUE(Find<QGroupBox>(dlg, "gbxMethod")->isVisible());
    Find<QPushButton>(dlg, "bbnClose")->click();
    EXPECT_FALSE(dlg.isVisible());
}

// The settings dialog saves the settings without the test milking's state; the main window writes
// its state again when they were closed with OK.
TEST_F(EventDataImportDlg, CommunicationSettingsKeepTheTestMilkingState)
{
    globals.ForNr = 5;
    globals.BesNr = 123456;
    globals.TestDate = QDate(2024, 3, 15);
    // The test date has to be in the file before the loop, or there would be nothing for the
    // settings dialog to lose.
    ASSERT_TRUE(globals.Save(true));
    TMainForm form(globals, false);
    form.show();
    Settle();
    for (const bool ok : {false, true}) {
        // OpenCommSettings does not return until the dialog is closed, so the driver that clicks
        // its button is set up first.
        const TModalDriver settings("KommInstDlg",
                                    [ok](QWidget& dialog) { ClickButtons(dialog, {ok ? "bbnOk" : "bbnCancel"}); });
        EXPECT_EQ(form.OpenCommSettings(false), ok);
        EXPECT_TRUE(settings.Done());
        // A lost key would give the invalid default QDate() and fail. The cancelled round shows
        // that the date is left alone, the OK round that it is there again after the dialog's own
        // save.
        EXPECT_EQ(Ini().ReadDate(u"Settings"_s, u"TestDate"_s, QDate()), QDate(2024, 3, 15)) << ok;
    }
    EXPECT_EQ(port.PendingExpectations(), 0);
}

} // namespace
