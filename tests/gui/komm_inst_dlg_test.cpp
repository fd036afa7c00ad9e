/*
 * Checks the communication dialog: how it fills its controls from stored settings, what its fields
 * accept, when a page may be left and what OK and Cancel write. The tests put values into the
 * settings file or the globals before they build the dialog, work its controls by name, and then
 * read the result back from storage. Messages, result windows and opened pages go to the scripted
 * port, where an expected message has to be announced before the action that raises it. Modal
 * dialogs are handled from a zero timer that is set before the blocking call.
 */
#include "foundation/globals.h"
#include "gui/ext_func_dlg.h"
#include "gui/komm_inst_dlg.h"
#include "platform/ini_file.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "tools/sim_process.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TKommDlgFixture
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;

    TKommDlgFixture() { globals.Create(); }
    // Made anew at each call, so a read does not depend on an object created before the dialog
    // stored its settings.
    TIniFile Ini() const { return TIniFile(globals.SettingsFileName()); }
    // A missing key reads as "-", which none of the tests expects as a value, so it cannot pass
    // for a stored one.
    QString Read(const QString& section, const QString& key) const { return Ini().ReadString(section, key, u"-"_s); }
};

TEST(KommInstDlg, OpeningShowsTheStoredSettings)
{
    TKommDlgFixture f;
    TIniFile ini = f.Ini();
    ini.WriteInteger(u"Managementsystem"_s, u"Id"_s, 3);
    ini.WriteInteger(u"Managementsystem"_s, u"SystemNo"_s, 1);
    f.globals.UserId = u"anna"_s;
    f.globals.Password = u"hemligt"_s;
    f.globals.SaveCredentials();
    // Set in memory only and not saved; the dialog shows 731 all the same, because it takes this
    // value from the globals it is given.
    f.globals.SendFunction = 731;

    TKommInstDlg dlg(f.globals);
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), u"Kommunikation"_s);
    EXPECT_EQ(Find<QTabWidget>(dlg, "pctPages")->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>(dlg, "cboManSys")->currentText(), u"GEA DMS C21"_s);
    // The stored SystemNo is one less than the number shown: 1 appears as 2.
    EXPECT_EQ(Find<QComboBox>(dlg, "cboSystemNo")->currentText(), u"2"_s);
    EXPECT_EQ(Find<QComboBox>(dlg, "cboMethod")->currentText(), u"Via kommunikationsprogram"_s);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtAppPath")->text(), u"C:\\dairypln\\dpdataexchange.exe"_s);
    EXPECT_TRUE(Find<QCheckBox>(dlg, "chbShowExecution")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtAppParams")->maxLength(), 254);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtSendFunction")->text(), u"731"_s);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtSendFunction")->maxLength(), 5);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtUserId")->text(), u"anna"_s);
    auto* password = Find<QLineEdit>(dlg, "edtPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 20);
    // displayText gives the masked form, seven marks for the seven letters of the password, where
    // text() would give the password itself.
    EXPECT_EQ(password->displayText(), u"*******"_s);
    dlg.reject();
}

TEST(KommInstDlg, ControlsFollowTheSelectedSystem)
{
    TKommDlgFixture f;
    TKommInstDlg dlg(f.globals);
    dlg.show();
    Settle();
    auto* cboManSys = Find<QComboBox>(dlg, "cboManSys");
    auto* cboSystemNo = Find<QComboBox>(dlg, "cboSystemNo");
    auto* edtAppPath = Find<QLineEdit>(dlg, "edtAppPath");
    EXPECT_EQ(cboManSys->currentText(), u"Anslutet till TRVX"_s);
    // isHidden asks for the control's own state; isVisible would also depend on the page and
    // window around it.
    EXPECT_TRUE(cboSystemNo->isHidden());
    EXPECT_TRUE(edtAppPath->isHidden());

    cboManSys->setFocus();
    // Real key presses are used because a combo box emits activated only when the user changes it,
    // not for setCurrentIndex. Four presses lead to the system that OK stores as Id 4 in
    // OkStoresAndCancelDoesNot.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(cboManSys, Qt::Key_Down);
    EXPECT_EQ(cboManSys->currentText(), u"LELY T4C"_s);
    EXPECT_FALSE(edtAppPath->isHidden());
    EXPECT_FALSE(edtAppPath->isEnabled()) << "given paths need no link program";
    EXPECT_EQ(cboSystemNo->count(), 3);

    auto* cboMethod = Find<QComboBox>(dlg, "cboMethod");
    cboMethod->setFocus();
    // One step up selects another method, and the path that was shown but disabled can now be
    // edited.
    QTest::keyClick(cboMethod, Qt::Key_Up);
    EXPECT_TRUE(edtAppPath->isEnabled());
    dlg.reject();
}

TEST(KommInstDlg, TypedCharactersFollowTheFieldRules)
{
    TKommDlgFixture f;
    TKommInstDlg dlg(f.globals);
    dlg.SelectPage(TKommPage::WebService);
    dlg.show();
    Settle();
    auto* fetch = Find<QLineEdit>(dlg, "edtFetchFunction");
    // Emptied first, so that a value already in the field does not mix with the typed one.
    fetch->clear();
    QTest::keyClicks(fetch, u"1a2b"_s);
    EXPECT_EQ(fetch->text(), u"12"_s);
    // One beep for each refused letter, a and b.
    EXPECT_EQ(f.port.Beeps(), 2);
    auto* url = Find<QLineEdit>(dlg, "edtUrlDorvoservice");
    url->clear();
    // Capitals are not refused here but turned into small letters.
    QTest::keyClicks(url, u"HTTP://KK.Example"_s);
    EXPECT_EQ(url->text(), u"http://kk.example"_s);
    dlg.reject();
}

TEST(KommInstDlg, LeavingAPageValidatesIt)
{
    TKommDlgFixture f;
    TKommInstDlg dlg(f.globals);
    dlg.SelectPage(TKommPage::WebService);
    dlg.show();
    Settle();
    auto* pages = Find<QTabWidget>(dlg, "pctPages");
    Find<QLineEdit>(dlg, "edtPassword")->setText(u"x"_s); // the user identity is blank

    // The message comes up inside setCurrentIndex, so the expectation has to be in place before
    // the page is changed.
    f.port.Expect(u"Användaridentitet måste anges!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    pages->setCurrentIndex(0);
    // The tab widget is back on the page that failed, and ActivePage must agree with it; otherwise
    // the dialog would validate a page other than the one shown.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(dlg.ActivePage(), TKommPage::WebService);

    Find<QLineEdit>(dlg, "edtUserId")->setText(u"anna"_s);
    pages->setCurrentIndex(0);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(dlg.ActivePage(), TKommPage::ManSys);
    // Zero means that the announced message did come up; the second change of page, with the
    // identity filled in, needed none.
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    dlg.reject();
}

TEST(KommInstDlg, OkStoresAndCancelDoesNot)
{
    TKommDlgFixture f;
    // The whole file is kept as bytes, so that any write by Cancel would show, whatever key it
    // touched.
    const QByteArray before = TTestEnvironment::ReadFile(f.globals.SettingsFileName());
    // Cancel has to come first: it is compared with the untouched file, and the second pass then
    // starts from the same settings, so four key presses again reach the same system.
    for (bool ok : {false, true}) {
        TKommInstDlg dlg(f.globals);
        dlg.show();
        Settle();
        auto* cboManSys = Find<QComboBox>(dlg, "cboManSys");
        cboManSys->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(cboManSys, Qt::Key_Down);
        auto* inFile = Find<QLineEdit>(dlg, "edtInFile");
        inFile->clear();
        QTest::keyClicks(inFile, u"svar.dat"_s);
        // "Utökad funktionalitet": the box ticked and OK.
        bool extShown = false;
        // The click further down blocks while the inner dialog is up, so its handling is queued
        // beforehand. If another window or none is active, extShown stays false and the test fails
        // after the click.
        QTimer::singleShot(0, qApp, [&] {
            auto* ext = qobject_cast<TExtFuncDlg*>(QApplication::activeModalWidget());
            if (!ext)
                return;
            extShown = true;
            auto* box = Find<QCheckBox>(*ext, "chbFilterOnHerdID");
            // Unticked in the second pass too: the tick confirmed in the inner dialog was dropped
            // when the outer one was cancelled.
            EXPECT_FALSE(box->isChecked());
            box->click();
            Find<QPushButton>(*ext, "bbnOk")->click();
        });
        Find<QPushButton>(dlg, "btnExtendedFunctionality")->click();
        EXPECT_TRUE(extShown);
        Find<QPushButton>(dlg, ok ? "bbnOk" : "bbnCancel")->click();
        EXPECT_EQ(dlg.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        if (!ok) {
            EXPECT_EQ(TTestEnvironment::ReadFile(f.globals.SettingsFileName()), before);
        }
    }
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Id"_s), u"4"_s);
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Method"_s), u"1"_s);
    // Values of one system lie in a section named after its Id, here 4, while Id and Method lie in
    // the common section.
    EXPECT_EQ(f.Read(u"Managementsystem4"_s, u"InFile"_s), u"svar.dat"_s);
    EXPECT_EQ(f.Read(u"Managementsystem4"_s, u"FilterOnHerdId"_s), u"1"_s);
}

// Values stored by another way (a longer password of the service, a longer user) are shown and
// stored whole: opening the dialog and OK change nothing of them.
TEST(KommInstDlg, OpeningAndOkKeepStoredCredentialsLongerThanTheTypingLimits)
{
    TKommDlgFixture f;
    const QString user = u"anna-karin"_s;                        // 10 characters, the limit is 8
    const QString password = u"Ett-mycket-längre-lösenord-42"_s; // 29, the limit is 20
    f.globals.UserId = user;
    f.globals.Password = password;
    f.globals.SaveCredentials();

    TKommInstDlg dlg(f.globals);
    dlg.show();
    Settle();
    // A line edit cuts a text that is set to its maxLength, so the ordinary limits of 8 and 20
    // must not apply to these stored values.
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtUserId")->text(), user);
    EXPECT_EQ(Find<QLineEdit>(dlg, "edtPassword")->text(), password);
    Find<QPushButton>(dlg, "bbnOk")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // A second object reads the stored credentials; f.globals would only return what this test
    // assigned to it.
    TGlobals again;
    again.LoadCredentials();
    EXPECT_EQ(again.UserId, user);
    EXPECT_EQ(again.Password, password);

    // A value within the limit still gets the ordinary limit.
    f.globals.UserId = u"anna"_s;
    f.globals.SaveCredentials();
    // Needs a new dialog, as the first one was filled with the long user. With the four letters of
    // anna the limit is 8 again.
    TKommInstDlg second(f.globals);
    second.show();
    Settle();
    EXPECT_EQ(Find<QLineEdit>(second, "edtUserId")->maxLength(), 8);
    second.reject();
}

TEST(KommInstDlg, ExecuteOpensOnTheGivenPage)
{
    TKommDlgFixture f;
    // No page has the index -1, so the last check fails if the timer's work never got as far as
    // reading the page.
    int page = -1;
    QTimer::singleShot(0, qApp, [&] {
        auto* dlg = qobject_cast<TKommInstDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        page = Find<QTabWidget>(*dlg, "pctPages")->currentIndex();
        dlg->reject();
    });
    // Blocks until the timer's work rejects the dialog, and a rejected dialog returns false.
    EXPECT_FALSE(TKommInstDlg::Execute(f.globals, nullptr, TKommPage::WebService));
    EXPECT_EQ(page, 1);
}

} // namespace

TEST(KommInstDlg, CheckInstallationListsTheChecksOfTheStoredSettings)
{
    TKommDlgFixture f;
    // The simulated service knows this one login; both service addresses in the globals are
    // pointed at it before they are saved.
    TSimulator sim({u"--user"_s, u"anna:ratt-losen"_s});
    f.globals.URL = sim.Url();
    f.globals.BaseURI = sim.WebApiUrl();
    f.globals.Save(false);
    f.globals.UserId = u"anna"_s;
    f.globals.Password = u"ratt-losen"_s;
    f.globals.SaveCredentials();

    TKommInstDlg dlg(f.globals);
    Find<QPushButton>(dlg, "btnCheckInstallation")->click();
    ASSERT_EQ(f.port.ListWindows().size(), 1);
    TListWindowContent shown = f.port.ListWindows().first();
    EXPECT_EQ(shown.caption, u"Kontrollera installationen"_s);
    EXPECT_TRUE(shown.lines.first().startsWith(u"OK Datamappen finns: "_s)) << shown.lines.first().toStdString();
    EXPECT_TRUE(shown.lines.contains(u"OK Webb-API:t godtar inloggningen för anna"_s))
        << shown.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.lines.contains(u"Alla kontroller godkända."_s)) << shown.lines.join(u'\n').toStdString();

    // A password the service does not know: its line says so, and so does the summary.
    f.globals.Password = u"fel"_s;
    f.globals.SaveCredentials();
    Find<QPushButton>(dlg, "btnCheckInstallation")->click();
    ASSERT_EQ(f.port.ListWindows().size(), 2);
    shown = f.port.ListWindows().last();
    const QStringList failed = shown.lines.filter(QRegularExpression(u"^FEL "_s));
    // The one wrong password fails twice, since the data service and the web API each test the
    // login. The summary therefore counts 2 of the 9 checks.
    ASSERT_EQ(failed.size(), 2) << shown.lines.join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].startsWith(u"FEL Datatjänsten godtar inte inloggningen"_s));
    EXPECT_TRUE(failed[1].startsWith(u"FEL Webb-API:t godtar inte inloggningen"_s));
    EXPECT_TRUE(shown.lines.contains(u"2 av 9 kontroller misslyckades."_s)) << shown.lines.join(u'\n').toStdString();
}

TEST(KommInstDlg, F1OpensItsPageOfTheManual)
{
    qputenv("DRAVIK_MANUAL_DIR", DRAVIK_BUILT_MANUAL_DIR);
    TKommDlgFixture f;
    TKommInstDlg dlg(f.globals);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // Activation is asynchronous, so the test waits for the window to be active before F1 is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_F1);
    qunsetenv("DRAVIK_MANUAL_DIR");
    EXPECT_EQ(
        f.port.Opened(),
        QStringList{
            QUrl::fromLocalFile(QStringLiteral(DRAVIK_BUILT_MANUAL_DIR "/dialog-kommunikation.html")).toString()});
}
