/*
 * Drives the send and fetch dialogs through their real controls and checks what they leave behind:
 * messages, files, table rows, settings and their own state. The fixture gives each test its own
 * environment, settings and milking tables. A test queues the expected messages and file choices
 * in the scripted port first, because a button's click runs the whole action, message boxes
 * included, before it returns. Afterwards it compares the dialog with the outcome and requires
 * that no queued expectation is left over. Tests of direct communication also start a simulator
 * process and point the settings at its address.
 */
#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "gui/zun_export_dlg.h"
#include "gui/zun_import_dlg.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "services/zun_export.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "widget_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

// The send dialog "Sänd till kokontroll" and the fetch dialog "Hämta från kokontrollen": their
// controls wired to TZunExport and TZunImport, the settings button and the direct service calls
// against the data-service simulator on loopback.

namespace {

// The breaks are bare \r characters, as the dialogs hand them to the user port; turning them into
// line feeds for display is left to the Qt port.
const QString kSendQuestion =
    u"Sänd data?\r\rVikigt! Filen är överförd först när bekräftelseruta\rmed datum och antal överförda poster visas."_s;
const QString kMissingSettings = u"Inställningar saknas!"_s;
const QString kNoData = u"Det finns ingen data att hämta!"_s;
constexpr TMsgDlgButtons kOkCancel = TMsgDlgBtn::OK | TMsgDlgBtn::Cancel;

// The data-service simulator, on a free loopback port, for as long as the object lives.
class TSimulator
{
public:
    // Waits up to 20 seconds for the first output of the program and takes that line as its
    // address. If nothing arrives, the address stays empty and the constructor reports no failure,
    // so a test must check Url() before using it. Arguments in "more" come after the fixed ones.
    explicit TSimulator(const QString& user, const QStringList& more = {})
    {
        m_process.start(QStringLiteral(DRAVIK_SIM_PATH),
                        QStringList{u"--user"_s, user, u"--idle-exit"_s, u"120"_s} + more);
        if (m_process.waitForReadyRead(20000))
            m_url = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~TSimulator()
    {
        // Killing alone does not wait for the end; the wait lets the process finish before the
        // QProcess member is destroyed.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    const QString& Url() const { return m_url; }

private:
    QProcess m_process;
    QString m_url;
};

// Members are destroyed in reverse order, so the tables and globals go before the environment that
// holds their folder. Dialogs made in a test take references to globals and tm and must not
// outlive the test body.
class ZunDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running at all.
        ASSERT_TRUE(globals.Create());
        // These two numbers return in names and records: 7 and 12345 become "07012345" in the
        // names of the sent files and in the answer file's header, and 12345 stands in the
        // receipt's first line.
        globals.ForNr = 7;
        globals.BesNr = 12345;
        globals.TestDate = QDate::currentDate();
    }
    // Appends to what the table already holds, so a test that calls it repeatedly must empty the
    // table first. With count 2 the rows are CowId 10 and 20, Position 1 and 2, BarCode 1001 and
    // 1002; with 0 nothing is added.
    void AddCows(int count)
    {
        for (int cow = 1; cow <= count; ++cow) {
            tm.cdsData.Append();
            tm.cdsData.Field(u"CowId"_s).SetInteger(cow * 10);
            tm.cdsData.Field(u"Position"_s).SetInteger(cow);
            tm.cdsData.Field(u"BarCode"_s).SetInteger(1000 + cow);
            tm.cdsData.Post();
        }
    }
    // The service of the simulator with stored credentials; password "" leaves them incomplete.
    void UseService(const QString& url, const QString& password)
    {
        globals.URL = url;
        globals.SendMethod = 0;
        globals.FetchMethod = 0;
        globals.UserId = u"anna"_s;
        globals.Password = password;
        globals.SaveCredentials();
        // Must follow SaveCredentials, so that nothing the save may have put under this key
        // remains.
        if (password.isEmpty())
            TIniFile(globals.SettingsFileName()).DeleteKey(u"Settings"_s, u"B"_s);
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }

    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    TTestMilking tm;
};

const QString kPassword = u"Hemligt-730"_s;

} // namespace

TEST_F(ZunDialogs, SendDialogShowsTheSummaryOnActivation)
{
    for (int cows : {0, 2}) {
        SCOPED_TRACE(cows ? "two cows" : "no rows");
        // Without this the rows of an earlier pass would be counted again and the expected total
        // of 2 would not hold.
        tm.cdsData.Table().EmptyTable();
        AddCows(cows);
        // Queued before the dialog exists, because the message comes while the material is
        // selected or the dialog shown, not from a button.
        if (cows == 0)
            port.Expect(u"Det finns inga poster att sända!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TZunExportDlg dlg(globals, tm);
        dlg.SelectCurrentMaterial();
        dlg.show();
        Settle();
        EXPECT_EQ(dlg.windowTitle(), u"Sänd till kokontroll"_s);
        auto* memo = Find<QPlainTextEdit>(dlg, "Memo1");
        // With no rows there is nothing to sum up, so the memo stays hidden although the dialog
        // itself is shown.
        EXPECT_EQ(memo->isVisible(), cows > 0);
        if (cows > 0) {
            EXPECT_TRUE(memo->toPlainText().startsWith(u"Totalt antal djur: 2\nAntal provmjölkade kor i AMS: 2\n"_s))
                << memo->toPlainText().toStdString();
        }
        // "Sändning av" is hidden, its first item chosen and locked.
        auto* group = Find<QGroupBox>(dlg, "rgpSend");
        EXPECT_FALSE(group->isVisible());
        EXPECT_FALSE(group->isEnabled());
        EXPECT_TRUE(group->findChildren<QRadioButton*>().first()->isChecked());
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

// The links "Öppna websida" and "Skicka e-post" are drawn whole: the Ö's dots and the underline
// inside the label, with a pixel of room above the tallest glyph.
TEST_F(ZunDialogs, LinkCaptionsAreNotClipped)
{
    AddCows(2);
    TZunExportDlg dlg(globals, tm);
    dlg.SelectCurrentMaterial();
    dlg.show();
    Settle();
    for (const char* name : {"lblWebsite", "lblEmail"}) {
        SCOPED_TRACE(name);
        const auto* link = Find<QLabel>(dlg, name);
        ASSERT_TRUE(link->isVisible());
        const QFontMetrics metrics(link->font());
        // "Skicka e-post" has no Ö, so its box is joined with that of the letter; both labels are
        // then measured against the same tall glyph.
        const QRect text = metrics.tightBoundingRect(link->text()).united(metrics.tightBoundingRect(u"Ö"_s));
        const QRect room = link->contentsRect();
        EXPECT_GE(link->height(), link->sizeHint().height());
        // The text is centred in the label's contents: its baseline, then its tallest glyph.
        const int baseline = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();
        // text.top() is negative, counted upwards from the baseline. With a baseline at 14 and a
        // top of -12 the glyph starts at row 2 and passes; with -14 it starts at row 0 and fails.
        EXPECT_GE(baseline + text.top(), 1) << "the tallest glyph reaches the label's top";
        // underlinePos() counts downwards from the baseline, and the last row inside the label is
        // its height minus one.
        EXPECT_LE(baseline + metrics.underlinePos() + metrics.lineWidth(), link->height() - 1) << "the underline";
        EXPECT_TRUE(dlg.rect().contains(link->geometry()));
    }
}

TEST_F(ZunDialogs, SendDialogSavesToAChosenPathAndAsksWhetherTheSendSucceeded)
{
    AddCows(2);
    const QString stick = QDir(env.Root()).filePath(u"usb/pcinvit.txt"_s);
    // The folder of the chosen file is made here, so the save does not depend on the dialog
    // creating it.
    QDir().mkpath(QFileInfo(stick).path());
    for (TMsgDlgBtn answer : {TMsgDlgBtn::No, TMsgDlgBtn::Yes}) {
        SCOPED_TRACE(answer == TMsgDlgBtn::Yes ? "succeeded" : "not succeeded");
        // A copy left by the first pass would let the comparison below succeed even if the second
        // pass wrote nothing.
        QFile::remove(stick);
        for (const QString& old : QDir(env.DataFolder()).entryList({u"07012345_*.txt"_s}))
            QFile::remove(DataPath(old)); // no earlier send to warn about
        TZunExportDlg dlg(globals, tm);
        dlg.show();
        Settle();
        // Chosen after show(), so that nothing done on opening can replace the test's choice of
        // method.
        Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(TZunExport::MethodChoosePath);
        port.AnswerSaveFile(stick);
        port.Expect(u"Lyckades sändningen?"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, answer);
        Find<QPushButton>(dlg, "bbnExport")->click();
        Settle();
        // The file counts as built whatever the answer; only SendConfirmed() follows the farmer's
        // "Yes" or "No".
        EXPECT_TRUE(dlg.FileBuilt());
        EXPECT_EQ(dlg.SendConfirmed(), answer == TMsgDlgBtn::Yes);
        // The chosen path receives a byte-for-byte copy of the file in the data folder.
        EXPECT_EQ(TTestEnvironment::ReadFile(stick), TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s)));
        // A confirmed send closes the dialog with OK; otherwise it stays with its summary.
        EXPECT_EQ(dlg.isVisible(), answer != TMsgDlgBtn::Yes);
        // Rejected is also the result of a QDialog that has not been finished, so after "No" it
        // goes with the dialog still being open.
        EXPECT_EQ(dlg.result(), answer == TMsgDlgBtn::Yes ? QDialog::Accepted : QDialog::Rejected);
        // After "Yes" the memo is invisible simply because its dialog is closed.
        EXPECT_EQ(Find<QPlainTextEdit>(dlg, "Memo1")->isVisible(), answer != TMsgDlgBtn::Yes);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

TEST_F(ZunDialogs, MethodBoxesAreStoredOnClosing)
{
    AddCows(1);
    // The two dialogs get opposite values in each pass, 1 and 0, then 0 and 1. A value stored
    // under the other dialog's section would therefore be noticed, and so would one left from the
    // pass before.
    for (int method : {1, 0}) {
        SCOPED_TRACE(method);
        {
            TZunExportDlg send(globals, tm);
            send.show();
            Find<QComboBox>(send, "cboMetod")->setCurrentIndex(method);
            Find<QPushButton>(send, "bbnClose")->click();
            EXPECT_EQ(send.result(), QDialog::Rejected);
            TZunImportDlg fetch(globals, tm, QDate());
            fetch.show();
            Find<QComboBox>(fetch, "cboMetod")->setCurrentIndex(1 - method);
            // The send dialog was closed by its button, this one by reject(), the way Escape
            // takes; both must store the method.
            fetch.reject();
        }
        const TIniFile ini(globals.SettingsFileName());
        // The default -2 is a value that neither box can have here, so a key that was never
        // written fails the comparison.
        EXPECT_EQ(ini.ReadInteger(u"Export"_s, u"Metod"_s, -2), method);
        EXPECT_EQ(ini.ReadInteger(u"Import"_s, u"Metod"_s, -2), 1 - method);
        // New dialogs, never shown, must already have the stored method in their boxes once
        // constructed.
        TZunExportDlg send(globals, tm);
        TZunImportDlg fetch(globals, tm, QDate());
        EXPECT_EQ(Find<QComboBox>(send, "cboMetod")->currentText(),
                  method == 0 ? u"Direktkommunikation"_s : u"Ange sökväg"_s);
        EXPECT_EQ(Find<QComboBox>(fetch, "cboMetod")->currentIndex(), 1 - method);
    }
}

TEST_F(ZunDialogs, LinksOpenTheirTargetsWithTheDesktop)
{
    AddCows(1);
    TZunExportDlg send(globals, tm);
    send.show();
    Settle();
    QTest::mouseClick(Find<QLabel>(send, "lblWebsite"), Qt::LeftButton);
    QTest::mouseClick(Find<QLabel>(send, "lblEmail"), Qt::LeftButton);
    // The comparison covers the order too: the web site was clicked first, then the mail address.
    EXPECT_EQ(port.Opened(), (QStringList{TZunExport::WebSiteUrl(), TZunExport::SupportMailUrl()}));
    EXPECT_TRUE(TZunExport::SupportMailUrl().startsWith(u"mailto:"_s));

    // The fetch dialog has them too, hidden.
    TZunImportDlg fetch(globals, tm, QDate());
    fetch.show();
    Settle();
    EXPECT_FALSE(Find<QLabel>(fetch, "lblWebsite")->isVisible());
    EXPECT_FALSE(Find<QLabel>(fetch, "lblEmail")->isVisible());
    EXPECT_EQ(Find<QLabel>(fetch, "lblEmail")->toolTip(), TZunExport::SupportMailUrl());
}

TEST_F(ZunDialogs, SettingsButtonOpensTheSettingsOnThePageOfTheMethod)
{
    AddCows(1);
    // Empty means that the settings were not opened, which a plain bool could not tell from
    // "opened on the other page".
    std::optional<bool> page;
    const auto open = [&page](bool directPage) {
        page = directPage;
        return true;
    };
    TZunExportDlg send(globals, tm);
    send.SetOpenSettings(open);
    Find<QPushButton>(send, "bbnInst")->click();
    // An empty optional does not equal false, so this also proves that the callback ran.
    EXPECT_EQ(page, false);
    for (int method : {0, 1}) {
        // Clears the answer of the previous dialog, which could otherwise pass for this one's.
        page.reset();
        TZunImportDlg fetch(globals, tm, QDate());
        fetch.SetOpenSettings(open);
        Find<QComboBox>(fetch, "cboMetod")->setCurrentIndex(method);
        Find<QPushButton>(fetch, "bbnInst")->click();
        // Method 0, direct communication, asks for the direct page with true; method 1, a chosen
        // path, asks with false.
        EXPECT_EQ(page, method == 0);
    }
}

// The management system changed through "&Inställning..." before "St&arta" is the one in "A811".
TEST_F(ZunDialogs, SendDialogSendsTheManagementSystemOfTheSettingsAtTheBuild)
{
    AddCows(1);
    TIniFile ini(globals.SettingsFileName());
    // These values are in place when the dialog is constructed. If it kept them from then on, the
    // record would not show the pair that the settings callback writes later.
    ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 1);
    ini.WriteInteger(u"Managementsystem"_s, u"SystemNo"_s, 0);
    TZunExportDlg dlg(globals, tm);
    // Stands for the settings window: it changes the file and reports success. ini is held by
    // reference and is declared before the dialog, so it outlives the callback.
    dlg.SetOpenSettings([&ini](bool) {
        ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 2);
        ini.WriteInteger(u"Managementsystem"_s, u"SystemNo"_s, 1);
        return true;
    });
    dlg.show();
    Settle();
    Find<QPushButton>(dlg, "bbnInst")->click();
    // With this method the file is only built, so the message about the created file is the only
    // one to expect.
    Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(TZunExport::MethodNone);
    port.Expect(u"Exportfil har skapats!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    Find<QPushButton>(dlg, "bbnExport")->click();
    Settle();
    ASSERT_TRUE(dlg.FileBuilt());
    const QList<QByteArray> lines = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s)).split('\n');
    // Guards the access to the second line below; an assertion is needed because an EXPECT would
    // go on and read past the list.
    ASSERT_GE(lines.size(), 2);
    ASSERT_TRUE(lines[1].startsWith("A811"));
    // The two characters at zero-based positions 46 and 47 of the record.
    EXPECT_EQ(lines[1].mid(46, 2), "50"); // Id 2, SystemNo 1
    EXPECT_EQ(port.PendingExpectations(), 0);
}

TEST_F(ZunDialogs, SendDialogSendsDirectlyToTheService)
{
    TSimulator sim(u"anna:"_s + kPassword);
    ASSERT_TRUE(sim.Url().startsWith(u"http://127.0.0.1:"_s)) << sim.Url().toStdString();
    AddCows(2);
    struct TCase
    {
        const char* what;
        QString password;
        bool confirmed;
    };
    // The incomplete credentials come first, so the successful send also shows that a failed one
    // leaves nothing that hinders the next.
    const TCase cases[] = {{"credentials incomplete", QString(), false}, {"a send", kPassword, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        UseService(sim.Url(), c.password);
        for (const QString& old : QDir(env.DataFolder()).entryList({u"07012345_*.txt"_s}))
            QFile::remove(DataPath(old));
        int settingsOpened = 0;
        TZunExportDlg dlg(globals, tm);
        dlg.SetOpenSettings([&settingsOpened](bool) {
            ++settingsOpened;
            // False tells the dialog that the settings were not changed; the missing credentials
            // then end the send after one message and one opening of the settings.
            return false;
        });
        dlg.show();
        Settle();
        Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(TZunExport::MethodDirect);
        // The question is asked in both cases, before the missing credentials are reported.
        port.Expect(kSendQuestion, TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
        if (!c.confirmed)
            port.Expect(kMissingSettings, TMsgDlgType::Confirmation, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        const qsizetype receipts = port.ListWindows().size();
        // The panel is hidden again before click() returns, so looking at it afterwards cannot
        // tell whether it was ever shown; the counter can. It is installed after the dialog is
        // shown, so it sees only what the click causes.
        const TShowCounter panel(Find<QWidget>(dlg, "pnlInfo"));
        Find<QPushButton>(dlg, "bbnExport")->click();
        Settle();
        // The file is built even when the credentials are incomplete; what is missing stops only
        // the transfer.
        EXPECT_TRUE(dlg.FileBuilt());
        EXPECT_EQ(dlg.SendConfirmed(), c.confirmed);
        EXPECT_EQ(dlg.isVisible(), !c.confirmed);
        EXPECT_EQ(settingsOpened, c.confirmed ? 0 : 1);
        EXPECT_EQ(panel.shows, c.confirmed ? 1 : 0); // "Skickar exportfil..." while the service works
        EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
        // An assertion, because last() below needs a window in the list.
        ASSERT_EQ(port.ListWindows().size(), receipts + (c.confirmed ? 1 : 0)); // the receipt
        if (c.confirmed) {
            EXPECT_TRUE(port.ListWindows().last().lines.value(0).startsWith(u"KVITTO    12345"_s));
        }
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

TEST_F(ZunDialogs, FetchDialogReadsAChosenAnswerFile)
{
    // The answer is made of fixed-width records. The header carries 07012345, matching the
    // fixture's numbers 7 and 12345, and 20240131, the same date that the dialog is given below.
    const QByteArray header = "01207012345    2401" + QByteArray("20240131").leftJustified(180, ' ');
    const QByteArray cow = "010        0012     2023080502" + QByteArray(170, ' ');
    // Carries the same 0012 as the cow record above, so both concern one animal and the count
    // expected below is 1.
    const QByteArray category = "007         0012                      1";
    const QString answer = env.WriteFile(QDir(env.Root()).filePath(u"stick/b86ca2.dat"_s),
                                         header + "\r\n" + cow + "\r\n" + category + "\r\n");
    struct TCase
    {
        const char* what;
        QString chosen;
        QString message; // empty: none
        bool fetched;
    };
    const QString missing = QDir(env.Root()).filePath(u"stick/none.dat"_s);
    // The good file comes last: the same dialog serves all three cases, so the first two are
    // checked while it has fetched nothing yet.
    const TCase cases[] = {
        {"the choice cancelled", QString(), kNoData, false},
        {"a file that is not there", missing, u"Hittar inte filen:\r"_s + missing, false},
        {"an answer", answer, QString(), true},
    };
    TZunImportDlg dlg(globals, tm, QDate(2024, 1, 31));
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), u"Hämta från kokontrollen"_s);
    Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty name stands for a file choice that was cancelled.
        port.AnswerOpenFile(c.chosen);
        if (!c.message.isEmpty())
            port.Expect(c.message, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // A missing file gives two messages, first that it was not found and then that there is no
        // data. A cancelled choice gives only the second, which is already queued as the case's
        // own message.
        if (c.chosen == missing)
            port.Expect(kNoData, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        Find<QPushButton>(dlg, "bbnImport")->click();
        EXPECT_EQ(dlg.DataFetched(), c.fetched);
        EXPECT_EQ(Find<QPlainTextEdit>(dlg, "memInfo")->toPlainText().startsWith(u"Totalt antal djur: 1\n"_s),
                  c.fetched);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
    EXPECT_TRUE(dlg.isVisible()); // the dialog stays until "&Stäng"
    // One row after three attempts: the two that failed added nothing.
    EXPECT_EQ(tm.cdsImpKk.Table().RecordCount(), 1);
}

TEST_F(ZunDialogs, FetchDialogFetchesFromTheService)
{
    TSimulator sim(u"anna:"_s + kPassword);
    ASSERT_TRUE(sim.Url().startsWith(u"http://127.0.0.1:"_s)) << sim.Url().toStdString();
    for (const QString& password : {QString(), kPassword}) {
        SCOPED_TRACE(password.isEmpty() ? "credentials incomplete" : "a fetch");
        UseService(sim.Url(), password);
        std::optional<bool> page;
        TZunImportDlg dlg(globals, tm, QDate::currentDate());
        dlg.SetOpenSettings([&page](bool directPage) {
            page = directPage;
            // False means that nothing was changed, so the fetch is given up instead of going on
            // with new settings.
            return false;
        });
        dlg.show();
        Settle();
        Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(0);
        if (password.isEmpty()) {
            // The failed call has told why; no "no data" follows.
            port.Expect(kMissingSettings, TMsgDlgType::Confirmation, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        }
        const TShowCounter panel(Find<QWidget>(dlg, "pnlInfo"));
        Find<QPushButton>(dlg, "bbnImport")->click();
        Settle();
        EXPECT_EQ(dlg.DataFetched(), !password.isEmpty());
        EXPECT_EQ(panel.shows, password.isEmpty() ? 0 : 1); // "Hämtar data..." while the service works
        // The settings open only when credentials are missing, and then on the direct page; after
        // a good fetch the callback must not have run.
        EXPECT_EQ(page, password.isEmpty() ? std::optional<bool>(true) : std::nullopt);
        EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
        const QString counts = Find<QPlainTextEdit>(dlg, "memInfo")->toPlainText();
        // Seven animals are what the simulator delivers, unlike the single one in the hand-made
        // answer file.
        EXPECT_EQ(counts.startsWith(u"Totalt antal djur: 7\n"_s), !password.isEmpty()) << counts.toStdString();
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

// While a service that does not answer is waited for, both dialogs show that they work and offer
// "Avbryt": it ends the exchange at once with its message, long before the time-outs; a second
// start meanwhile is refused, the dialog cannot be closed, and the list and the files stay as
// they were. Afterwards the dialog can be used again.
TEST_F(ZunDialogs, AvbrytEndsAnExchangeThatTakesLong)
{
    // A minute for each time-out, so that an exchange ending within the 30 seconds checked below
    // can only have been ended by the button.
    env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=60000\n"
                      "SendTimeout=60000\nReceiveTimeout=60000\n"_s);
    TSimulator sim(u"anna:"_s + kPassword, {u"--misbehave"_s, u"slow"_s});
    ASSERT_TRUE(sim.Url().startsWith(u"http://127.0.0.1:"_s)) << sim.Url().toStdString();
    UseService(sim.Url(), kPassword);
    AddCows(2);
    const QString cancelled = u"Kommunikationen med server '127.0.0.1' avbröts. Inget svar har tagits emot; listan "
                              "och filerna är som förut."_s;
    // Must be called before the start button is clicked, because that click does not return until
    // the exchange is over; the timer fires in the event loop that runs meanwhile. The dialog is
    // the timer's context, so the timer goes with it, while sawWork points to a local of the
    // caller that has to live as long.
    const auto cancelWhileWaiting = [](QDialog& dlg, const char* start, bool* sawWork) {
        QTimer::singleShot(300, &dlg, [&dlg, start, sawWork] {
            QPushButton* cancel = Find<QPushButton>(dlg, "bbnCancel");
            *sawWork = Find<QWidget>(dlg, "pnlInfo")->isVisible() && cancel->isVisible() && cancel->isEnabled()
                && !Find<QPushButton>(dlg, start)->isEnabled() && !Find<QPushButton>(dlg, "bbnClose")->isEnabled();
            // click() does nothing on a disabled button. Raising the signal directly gets past
            // that, so the dialog itself has to refuse the second start.
            QMetaObject::invokeMethod(Find<QPushButton>(dlg, start), "clicked"); // refused
            dlg.reject();                                                        // refused
            cancel->click();
        });
    };

    {
        TZunExportDlg dlg(globals, tm);
        dlg.show();
        Settle();
        Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(TZunExport::MethodDirect);
        port.Expect(kSendQuestion, TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
        // Comes after the question, and is the only other message: a second start that was let
        // through would ask the question again without an expectation for it.
        port.Expect(cancelled, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // Stays false if the timer never ran or any of the controls was in the wrong state.
        bool sawWork = false;
        cancelWhileWaiting(dlg, "bbnExport", &sawWork);
        QElapsedTimer clock;
        clock.start();
        Find<QPushButton>(dlg, "bbnExport")->click();
        EXPECT_LT(clock.elapsed(), 30000); // not the minute of the time-outs
        Settle();
        EXPECT_TRUE(sawWork);
        EXPECT_FALSE(dlg.SendConfirmed());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(Find<QWidget>(dlg, "pnlInfo")->isVisible());
        EXPECT_TRUE(Find<QPushButton>(dlg, "bbnExport")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(dlg, "bbnClose")->isEnabled());
        // The service's answer file must not appear, since no answer was received.
        EXPECT_FALSE(QFile::exists(DataPath(u"baweb.ret"_s)));
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
    // Both rows added at the start are still in the list after the cancelled send.
    EXPECT_EQ(tm.cdsData.RecordCount(), 2);

    TZunImportDlg dlg(globals, tm, QDate::currentDate());
    dlg.show();
    Settle();
    Find<QComboBox>(dlg, "cboMetod")->setCurrentIndex(TZunImport::MethodDirect);
    port.Expect(cancelled, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK); // alone: no "no data" after it
    bool sawWork = false;
    cancelWhileWaiting(dlg, "bbnImport", &sawWork);
    QElapsedTimer clock;
    clock.start();
    Find<QPushButton>(dlg, "bbnImport")->click();
    EXPECT_LT(clock.elapsed(), 30000);
    Settle();
    EXPECT_TRUE(sawWork);
    EXPECT_TRUE(dlg.isVisible());
    // A cancelled fetch leaves no rows, not even a part of the answer, and the next check finds no
    // answer file either.
    EXPECT_TRUE(tm.cdsImpKk.IsEmpty());
    EXPECT_FALSE(QFile::exists(DataPath(u"b86ca2.dat"_s)));
    EXPECT_EQ(port.PendingExpectations(), 0);
}
