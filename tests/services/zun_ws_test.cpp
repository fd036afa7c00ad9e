/*
 * Runs the SOAP and ".NET" ways of sending and fetching files against a fake service on loopback.
 * A send or fetch calls the main operation, then asks for an error report and, where wanted, a
 * receipt; the replies come from a table keyed by operation. The tests compare the files left in
 * the data folder, the messages and windows on a scripted port, and the requests the server
 * recorded. The clock is fixed, because a receipt is valid only on its own date. Messages are
 * queued on the port before the call that shows them.
 */
#include "build_config.h"
#include "fake_http_server.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "register/milking_tables.h"
#include "services/dotnet_component.h"
#include "services/zun_export.h"
#include "services/zun_import.h"
#include "services/zun_ws.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Responses are built in the namespace the build configures, not in one spelled out here.
const QString kNs = QString::fromLatin1(DRAVIK_SERVICE_NAMESPACE);

// A receipt: the herd field (characters 10-15), the user (28-35) and the date (50-57).
QString Receipt(const QString& herd, const QString& user, const QString& date)
{
    // The lengths make the positions: "KVITTO" with its blanks fills 1-9, the herd 10-15, the next
    // text 16-26, one "A" 27, the user 28-35, the text with the count 36-49 and the date 50-57.
    // left(1) keeps just the "A"; the full "AV " would push the user and the date two places to
    // the right.
    return u"KVITTO   "_s + herd.rightJustified(6) + u" MOTTAGET  "_s + u"AV "_s.left(1) + user.leftJustified(8)
        + u" ANTAL 0012   "_s + date + u" SLUT"_s;
}

// A service whose operations answer from a table (operation -> result, or a fault when the text
// starts with "FAULT:").
TFakeHttpServer::THandler Answers(const QMap<QString, QString>& answers)
{
    // The table is copied into the handler, so the caller's map may be a temporary.
    return [answers](const TFakeHttpServer::TRequest& request) {
        const QString action = QString::fromUtf8(request.soapAction).remove(u'"');
        // The operation is the part after the last slash of the action, once its quotes are
        // removed. Without a slash lastIndexOf gives -1, and the whole text is taken.
        const QString operation = action.mid(action.lastIndexOf(u'/') + 1);
        // An operation that is not in the table answers 200 with an empty result, not a fault.
        // Several tests rely on this to leave out the error report or the receipt.
        const QString answer = answers.value(operation);
        // A fault goes out with status 500, and mid(6) drops the six characters of "FAULT:".
        if (answer.startsWith(u"FAULT:"_s))
            return TFakeHttpServer::TResponse{500, SoapFault(answer.mid(6))};
        return TFakeHttpServer::TResponse{200, SoapResponse(kNs, operation, answer)};
    };
}

// Passes everything on to a scripted port and notes how deep the hourglass was at each message and
// at its deepest.
class TBusyWatchingPort final : public TUserPort
{
public:
    // Takes the place of the scripted port as the current one. It is therefore created after that
    // port and destroyed before it, when the destructor puts the scripted port back.
    explicit TBusyWatchingPort(TScriptedUserPort& inner)
        : m_inner(inner)
    {
        TUserPort::SetCurrent(this);
    }
    ~TBusyWatchingPort() override { TUserPort::SetCurrent(&m_inner); }
    TBusyWatchingPort(const TBusyWatchingPort&) = delete;
    TBusyWatchingPort& operator=(const TBusyWatchingPort&) = delete;

    // One entry for each message, cell message and list window, in the order shown. File choices
    // and text windows are passed on without a note.
    QList<int> busyAtMessages;
    int deepest = 0;

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override
    {
        // Noted before passing on, so it is the depth at the moment the message appears.
        busyAtMessages.append(m_inner.BusyDepth());
        return m_inner.ShowMessage(text, kind, buttons);
    }
    TMsgDlgBtn CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           const QStringList& captions) override
    {
        busyAtMessages.append(m_inner.BusyDepth());
        return m_inner.CellMessage(text, kind, buttons, captions);
    }
    QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return m_inner.ChooseOpenFile(title, folder, filter);
    }
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter,
                           bool askOverwrite) override
    {
        return m_inner.ChooseSaveFile(title, proposedPath, filter, askOverwrite);
    }
    void ShowTextWindow(const TTextWindowContent& content) override { m_inner.ShowTextWindow(content); }
    void ShowListWindow(const TListWindowContent& content) override
    {
        busyAtMessages.append(m_inner.BusyDepth());
        m_inner.ShowListWindow(content);
    }
    void SetBusy(bool busy) override
    {
        // Passed on first, so that the depth read next includes this change.
        m_inner.SetBusy(busy);
        deepest = std::max(deepest, m_inner.BusyDepth());
    }
    void Beep() override { m_inner.Beep(); }
    void ProcessEvents() override { m_inner.ProcessEvents(); }
    bool OpenWithDesktop(const QString& pathOrUrl) override { return m_inner.OpenWithDesktop(pathOrUrl); }
    void RequestQuit() override { m_inner.RequestQuit(); }

private:
    TScriptedUserPort& m_inner;
};

class ZunWS : public ::testing::Test
{
protected:
    // The same date as in the valid receipts, 20240131. TearDown gives the real clock back to the
    // tests that follow.
    void SetUp() override { TClock::SetFixed(QDate(2024, 1, 31)); }
    void TearDown() override { TClock::Reset(); }

    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }
    // Method 0 is "SOAP" and 1 is ".NET". The herd 12345 and the user "anna" are what a receipt
    // must name to be accepted. The ".NET" way sends the contents of "pcinvit.txt" and not the
    // text given here, so its tests write that file first.
    bool Send(const QString& url, int method = 0)
    {
        TZunWS ws(12345);
        ws.SendMethod = method;
        return ws.SendFile(
            url, u"anna"_s, u"hemligt"_s, DataPath(u"pcinvit.txt"_s), DataPath(u"baweb.ret"_s), u"111\nA811\n"_s, 730,
            [this] { ++panelHidden; }, true);
    }

    // Every file left in the data folder holds no password.
    void ExpectNoPasswordInFiles() const
    {
        QDirIterator it(env.DataFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Searches the raw bytes for the password that the tests pass in.
            EXPECT_FALSE(TTestEnvironment::ReadFile(path).contains("hemligt")) << path.toStdString();
        }
    }

    TTestEnvironment env;
    // Counts the calls of the callback handed to SendFile.
    int panelHidden = 0;
};

// A send file in Windows-1252 and the UTF-8 copy the ".NET" method makes of it.
const QByteArray kSendFile1252 = "111Dravik\r\nA811 G\xF6ran\r\n";
// "ö" is the single byte F6 in Windows-1252 and the two bytes C3 B6 in UTF-8. The hex escapes end
// at the "r"; a following digit or a letter from a to f would be read as part of them.
const QByteArray kSendFileUtf8 = "111Dravik\r\nA811 G\xC3\xB6ran\r\n";

} // namespace

TEST(ZunWSRules, MapServiceErrorAppliesItsRulesInOrder)
{
    struct TCase
    {
        const char* text;
        const char* shown;
    };
    const TCase cases[] = {
        {"Error - DB: Invalid user credentials for anna", "Ogiltigt användarnamn eller felaktigt lösenord för anna"},
        {"error - db: felaktiga användaruppgifter angivna för anna",
         "Ogiltigt användarnamn eller felaktigt lösenord för anna"},
        {"x A string literal was expected, but no opening quote character was found. line 1",
         "Kontrollera inställningar och försök igen!"},
        {"Error - baweb.err Not foundFel Dubbettfil", "Filen har sänts tidigare!"},
        {"Error - baweb.err saknas.ok", "ok"},
        {"Server was unable to process request. --> XML document must have a top level element.",
         "  Kontrollera inställningar och försök igen!"},
        {"Error at line 3, line 4", "Error at rad 3, line 4"},
        {"Error - Filäsning: pcinvit.dat", "Error - Filläsning: pcinvit.dat"},
        {"Error: Error: två", " Error: två"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TZunWS::MapServiceError(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(ZunWSRules, ErrorReportsAndReceiptFields)
{
    // The service's statement that it has no error file is not an error report. Case, outer blanks
    // and a closing full stop make no difference, and an empty text is no report either.
    EXPECT_FALSE(TZunWS::IsErrorReport(u"Error - baweb.err Not found"_s));
    EXPECT_FALSE(TZunWS::IsErrorReport(u" error - baweb.err saknas. "_s));
    EXPECT_FALSE(TZunWS::IsErrorReport(QString()));
    EXPECT_TRUE(TZunWS::IsErrorReport(u"Fel Dubbettfil"_s));

    const QDate today(2024, 1, 31);
    struct TCase
    {
        QString receipt;
        bool valid;
    };
    // The herd field is compared as text after trimming, so " 12345" fits herd 12345 while
    // "012345" does not. The user and the date must match exactly. left(56) takes away the last
    // digit of the date, leaving "2024013".
    const TCase cases[] = {
        {Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s), true},
        {Receipt(u"12345 "_s, u"anna"_s, u"20240131"_s), true}, // blanks at both ends do not count
        {Receipt(u"012345"_s, u"anna"_s, u"20240131"_s), false},
        {Receipt(u" 12345"_s, u"anna"_s, u"20240130"_s), false}, // yesterday
        {Receipt(u" 12345"_s, u"annb"_s, u"20240131"_s), false},
        {Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s).left(56), false}, // date cut short
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TZunWS::ReceiptValid(c.receipt, 12345, u"anna"_s, today), c.valid) << c.receipt.toStdString();
    // 187045 ms is 3 minutes, 7 seconds and 45 ms; the milliseconds are written with three digits.
    EXPECT_EQ(TZunWS::ElapsedText(3 * 60000 + 7 * 1000 + 45), u"03:07:045"_s);
}

TEST_F(ZunWS, TimeoutsComeFromTheRegistryKey)
{
    // SendTimeout is left out to show its default, 300000. The zero for ReceiveTimeout is a stored
    // value and must not be replaced by a default.
    env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=1500\nReceiveTimeout=0\n"_s);
    const TSoapTimeouts t = TZunWS::ReadTimeouts();
    EXPECT_EQ(t.connection, 1500);
    EXPECT_EQ(t.send, 300000);
    EXPECT_EQ(t.receive, 0);
}

TEST_F(ZunWS, AValidReceiptIsSavedAndShown)
{
    // The text after the date does not affect the check. Its "Ö" and "ö" show which encoding the
    // file is written in.
    const QString receipt = Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s) + u" Överfört"_s;
    TFakeHttpServer server(Answers({{u"badbwebstp004"_s, u"1"_s},
                                    {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
                                    {u"GetBawebRet"_s, receipt}}));
    TScriptedUserPort port;
    EXPECT_TRUE(Send(server.Url()));
    // The send itself, the question for an error report and the question for the receipt.
    ASSERT_EQ(server.Requests().size(), 3);
    // A line end is added to the text when it is saved.
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), receipt.toLatin1() + "\r\n"); // Windows-1252
    ASSERT_EQ(port.ListWindows().size(), 1);
    EXPECT_EQ(port.ListWindows().first().caption, u"Meddelande"_s);
    EXPECT_EQ(port.ListWindows().first().lines, QStringList{receipt});
    EXPECT_EQ(port.ListWindows().first().width, 823);
    EXPECT_EQ(port.BusyDepth(), 0);
    EXPECT_GT(panelHidden, 0);
}

TEST_F(ZunWS, ServiceFailuresAreShownMapped)
{
    struct TCase
    {
        QMap<QString, QString> answers;
        QString shown;
        bool receiptShown;
        QByteArray errFile = {}; // "baweb.err" afterwards
    };
    const QString good = Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s);
    // An error report stops the send and is saved unmapped in "baweb.err", while the message shows
    // the mapped text. A fault from the question for the report is not shown itself; the receipt
    // is still asked for, and its error text is the one told. A receipt with the wrong date or
    // herd is shown along with the error.
    const TCase cases[] = {
        {{{u"badbwebstp004"_s, u"FAULT:Error - DB: Invalid user credentials for anna"_s}},
         u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s,
         false},
        {{{u"GetBawebErr"_s, u"Fel Dubbettfil"_s}}, u"Filen har sänts tidigare!"_s, false, "Fel Dubbettfil\r\n"},
        {{{u"GetBawebErr"_s, u"FAULT:x"_s}, {u"GetBawebRet"_s, u"Error - Filäsning: x"_s}},
         u"Error - Filläsning: x"_s,
         false},
        {{{u"GetBawebRet"_s, Receipt(u" 12345"_s, u"anna"_s, u"20240130"_s)}},
         u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s,
         true},
        {{{u"GetBawebRet"_s, Receipt(u"012345"_s, u"anna"_s, u"20240131"_s)}},
         u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TFakeHttpServer server(Answers(c.answers));
        TScriptedUserPort port;
        port.Expect(c.shown, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        EXPECT_FALSE(Send(server.Url()));
        EXPECT_EQ(port.ListWindows().size(), c.receiptShown ? 1 : 0);
        for (const auto& m : port.Messages())
            EXPECT_FALSE(m.text.contains(u"hemligt"_s));
        // The cases share one data folder. The case after "Fel Dubbettfil" expects no content, so
        // each send has to clear the error file of the one before.
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.err"_s)), c.errFile);
    }
}

TEST_F(ZunWS, ALockedWorkFileStopsBeforeAnyTraffic)
{
    TFakeHttpServer server(Answers({}));
    // A folder in the file's place cannot be deleted as a file, like a file another program holds.
    ASSERT_TRUE(QDir().mkpath(DataPath(u"baweb.ret/held"_s)));
    {
        TScriptedUserPort port;
        // The message has the path with the platform's own separators.
        port.Expect(QDir::toNativeSeparators(DataPath(u"baweb.ret"_s)) + u" är låst!"_s, TMsgDlgType::Error,
                    TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        EXPECT_FALSE(Send(server.Url()));
    }
    // The old files are removed before the service is asked, so nothing has been sent when that
    // fails.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(ZunWS, FetchSavesTheResultAndTellsAServiceError)
{
    // The CR LF inside the text arrives as LF, since an XML reader normalises line ends; the saved
    // file then gets CR LF at its end only.
    const QString data = u"012 header\r\n010 ko"_s;
    {
        TFakeHttpServer server(Answers({{u"badbwebstp004"_s, data},
                                        {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
                                        {u"GetBawebRet"_s, u"Kvitto"_s}}));
        TScriptedUserPort port;
        TZunWS ws(0);
        ws.FetchMethod = 0;
        EXPECT_TRUE(ws.FetchFile(server.Url(), u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s,
                                 env.DataFolder(), u"request"_s, 17, {}, false, true));
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"b86ca2.dat"_s)), "012 header\n010 ko\r\n");
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), "Kvitto\r\n");
        // A fetch saves its receipt without showing it and without the checks of a send: "Kvitto"
        // alone is accepted.
        EXPECT_TRUE(port.ListWindows().isEmpty());
    }
    // Here the error comes as an ordinary result with status 200, so it has to be recognised by
    // its text.
    TFakeHttpServer server(Answers({{u"badbwebstp004"_s, u"Error - no herd"_s}}));
    TScriptedUserPort port;
    // The message names the host alone, without port or path.
    port.Expect(u"Fel vid kommunikation med server '127.0.0.1'. Kontakta kundsupport!"_s, TMsgDlgType::Error,
                TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    TZunWS ws(0);
    ws.FetchMethod = 0;
    EXPECT_FALSE(ws.FetchFile(server.Url(), u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s, env.DataFolder(),
                              u"request"_s, 17, {}, false, true));
    EXPECT_FALSE(QFile::exists(DataPath(u"b86ca2.dat"_s))); // the earlier answer was deleted first
}

// The hourglass of an operation is shown while the service is asked and is gone before the first
// message and before the receipt window, for either outcome.
TEST_F(ZunWS, TheHourglassEndsBeforeTheFirstMessage)
{
    {
        TFakeHttpServer server(Answers({{u"badbwebstp004"_s, u"Error - no herd"_s}}));
        TScriptedUserPort port;
        port.Expect(u"Fel vid kommunikation med server '127.0.0.1'. Kontakta kundsupport!"_s, TMsgDlgType::Error,
                    TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // Created after the scripted port so that it becomes the current one and sees the calls
        // first.
        TBusyWatchingPort watcher(port);
        TZunWS ws(0);
        ws.FetchMethod = 0;
        EXPECT_FALSE(ws.FetchFile(server.Url(), u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s,
                                  env.DataFolder(), u"request"_s, 17, {}, false, true));
        // Exactly 1: the hourglass was shown, and not twice on top of itself.
        EXPECT_EQ(watcher.deepest, 1);
        // A single message, and no hourglass left when it appeared.
        EXPECT_EQ(watcher.busyAtMessages, QList<int>{0});
        EXPECT_EQ(port.BusyDepth(), 0);
    }
    const QString receipt = Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s);
    TFakeHttpServer server(Answers({{u"badbwebstp004"_s, u"1"_s},
                                    {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
                                    {u"GetBawebRet"_s, receipt}}));
    TScriptedUserPort port;
    TBusyWatchingPort watcher(port);
    EXPECT_TRUE(Send(server.Url()));
    EXPECT_EQ(watcher.deepest, 1);
    EXPECT_EQ(watcher.busyAtMessages, QList<int>{0}); // the receipt window
    EXPECT_EQ(port.BusyDepth(), 0);
}

// A fetch method that is neither "SOAP" nor ".NET" (a settings file edited by hand) is told, since
// no "no data" follows a failed fetch; nothing is asked of the service.
TEST_F(ZunWS, AnUnknownMethodIsTold)
{
    TFakeHttpServer server(Answers({}));
    TScriptedUserPort port;
    // The expectations stand in the order of the calls below, the fetch first. Each text gives the
    // stored number, so the user can find the wrong setting.
    port.Expect(u"Okänd metod för hämtning (5). Välj metod under Inställning (Kommunikation)."_s, TMsgDlgType::Error,
                TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    port.Expect(u"Okänd metod för sändning (2). Välj metod under Inställning (Kommunikation)."_s, TMsgDlgType::Error,
                TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    TZunWS ws(0);
    ws.FetchMethod = 5;
    ws.SendMethod = 2; // neither "SOAP" nor ".NET"
    EXPECT_FALSE(ws.FetchFile(server.Url(), u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s, env.DataFolder(),
                              u"request"_s, 17, {}, false, true));
    EXPECT_FALSE(ws.SendFile(server.Url(), u"anna"_s, u"hemligt"_s, DataPath(u"pcinvit.txt"_s),
                             DataPath(u"baweb.ret"_s), u"text"_s, 17, {}, false));
    // The method is checked before the service is contacted, although the address would have
    // worked.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(port.PendingExpectations(), 0);
}

TEST_F(ZunWS, ABlankReceiptIsRejectedAndItsFileIsMissing)
{
    // The send and the receipt are not in the table, so both come back empty with status 200. An
    // empty receipt is not the same as a failed call.
    TFakeHttpServer server(Answers({{u"GetBawebErr"_s, u"Error - baweb.err Not found"_s}}));
    TScriptedUserPort port;
    port.Expect(u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    // The second message follows from the first: nothing was saved as "baweb.ret", so there is no
    // file to show.
    port.Expect(QDir::toNativeSeparators(DataPath(u"baweb.ret"_s)) + u" saknas!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    EXPECT_FALSE(Send(server.Url()));
    EXPECT_TRUE(port.ListWindows().isEmpty());
}

TEST_F(ZunWS, TheDialogsCallOnlyWithSettingsAndASendFile)
{
    TGlobals globals;
    globals.URL = u"http://127.0.0.1:1/dorvoservice.asmx"_s;
    globals.UserId = u"anna"_s;
    globals.Password = u"hemligt"_s;
    // The send has its function number while the fetch has 0. With the same settings the fetch
    // below is stopped for missing settings, and the send gets as far as its file.
    globals.SendFunction = 730;
    globals.FetchFunction = 0;
    int settingsOpened = 0;
    TServiceDialog dialog;
    // Counts how often the settings are opened, which must happen once the user has closed the
    // message.
    dialog.openSettings = [&settingsOpened] { ++settingsOpened; };
    TTestMilking milking;
    TZunExport send(milking, env.DataFolder(), SendFile::THeader());
    {
        TScriptedUserPort port;
        port.Expect(u"Inställningar saknas!"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        EXPECT_FALSE(TZunImport::FetchFromService(globals, QDate(2024, 1, 31), dialog));
        EXPECT_EQ(settingsOpened, 1);
    }
    // A new port for the send, whose error is about the file and not about the settings.
    TScriptedUserPort port;
    port.Expect(u"Det går inte att ladda innehållet i filen för sändning!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    EXPECT_FALSE(send.SendToService(globals, dialog)); // no "pcinvit.txt" in the data folder
    EXPECT_FALSE(TZunWS::NoConnectionTo(globals.URL)); // this machine is always reachable
    EXPECT_FALSE(TZunWS::NoConnectionTo(u"http://localhost:8080/x"_s));
}

TEST_F(ZunWS, DotNetSendGoesThroughAUtf8CopyAndLeavesTheReceipt)
{
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile1252);
    const QString receipt = Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s);
    const TFakeHttpServer::THandler answers = Answers({{u"badbwebstp004"_s, u"1"_s},
                                                       {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
                                                       {u"GetBawebRet"_s, receipt}});
    // The copy exists only during the call and is deleted afterwards, so the handler reads it
    // while the request is being served. The variable is declared before the server, whose handler
    // refers to it.
    QByteArray copyDuringCall;
    TFakeHttpServer server([&](const TFakeHttpServer::TRequest& request) {
        if (request.soapAction.contains("badbwebstp004"))
            copyDuringCall = TTestEnvironment::ReadFile(DataPath(u"pcinvit_utf8.txt"_s));
        // The reply still comes from the table; the wrapper only looks.
        return answers(request);
    });
    TScriptedUserPort port;
    EXPECT_TRUE(Send(server.Url(), 1));
    EXPECT_EQ(copyDuringCall, kSendFileUtf8);
    EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit_utf8.txt"_s)));
    ASSERT_EQ(server.Requests().size(), 3);
    // The text is taken from the file and not from the argument of Send. "ö" arrives as UTF-8 and
    // the line ends as LF, with the last one kept.
    EXPECT_TRUE(server.Requests()[0].body.contains("<strData>111Dravik\nA811 G\xC3\xB6ran\n</strData>"))
        << server.Requests()[0].body.toStdString();
    // The service is given the name "pcinvit.dat", although the local file is "pcinvit.txt".
    EXPECT_TRUE(server.Requests()[0].body.contains("pcinvit.dat"));
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), receipt.toLatin1() + "\r\n");
    ASSERT_EQ(port.ListWindows().size(), 1);
    EXPECT_EQ(port.ListWindows().first().lines, QStringList{receipt});
    EXPECT_EQ(port.BusyDepth(), 0);
    ExpectNoPasswordInFiles();
}

// The ".NET" send makes the receipt checks of the "SOAP" send: a receipt of yesterday is refused (and
// shown), and a send answered with neither receipt nor error report is a failure.
TEST_F(ZunWS, DotNetSendFailuresAreShownMappedAndTheReceiptIsChecked)
{
    struct TCase
    {
        QMap<QString, QString> answers;
        QString shown; // empty: the send succeeds and the receipt is shown
        QByteArray errFile = {};
        int receiptsShown = 0;
    };
    // An empty receipt has its own text here, NoReceiptText, where the "SOAP" way rejects the
    // receipt and reports the missing file. The last case is a good receipt, to show that a send
    // succeeds after the failures before it.
    const TCase cases[] = {
        {{{u"badbwebstp004"_s, u"FAULT:Error - DB: Invalid user credentials for anna"_s}},
         u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s},
        {{{u"GetBawebErr"_s, u"Fel Dubbettfil"_s}}, u"Filen har sänts tidigare!"_s, "Fel Dubbettfil\r\n"},
        {{{u"GetBawebErr"_s, u"Error - baweb.err Not found"_s}, {u"GetBawebRet"_s, u"Error - Filäsning: x"_s}},
         u"Error - Filläsning: x"_s},
        {{{u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
          {u"GetBawebRet"_s, Receipt(u" 12345"_s, u"anna"_s, u"20240130"_s)}},
         u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s,
         {},
         1},
        {{{u"GetBawebErr"_s, u"Error - baweb.err Not found"_s}, {u"GetBawebRet"_s, QString()}},
         TZunWS::NoReceiptText()},
        {{{u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
          {u"GetBawebRet"_s, Receipt(u" 12345"_s, u"anna"_s, u"20240131"_s)}},
         QString(),
         {},
         1},
    };
    // Written once for all cases, so a send must leave its source file in place.
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile1252);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TFakeHttpServer server(Answers(c.answers));
        TScriptedUserPort port;
        if (!c.shown.isEmpty())
            port.Expect(c.shown, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // An empty expected text means success, so the return value and the message are checked
        // against the same field.
        EXPECT_EQ(Send(server.Url(), 1), c.shown.isEmpty());
        EXPECT_EQ(port.ListWindows().size(), c.receiptsShown);
        for (const auto& m : port.Messages())
            EXPECT_FALSE(m.text.contains(u"hemligt"_s));
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.err"_s)), c.errFile);
        // The UTF-8 copy has to be removed after a failed send as well.
        EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit_utf8.txt"_s)));
        EXPECT_EQ(port.BusyDepth(), 0);
        ExpectNoPasswordInFiles();
    }
}

TEST_F(ZunWS, DotNetFetchLeavesTheResultAndTellsAnErrorReport)
{
    // The last argument decides whether a receipt is asked for; the blocks below try both values.
    const auto fetch = [this](const QString& url, bool getReceipt) {
        TZunWS ws(0);
        ws.FetchMethod = 1;
        return ws.FetchFile(url, u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s, env.DataFolder(),
                            u"request"_s, 17, {}, false, getReceipt);
    };
    {
        TFakeHttpServer server(Answers({{u"badbwebstp004"_s, u"012 header\r\n010 ko"_s},
                                        {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s},
                                        {u"GetBawebRet"_s, u"Kvitto"_s}}));
        TScriptedUserPort port;
        EXPECT_TRUE(fetch(server.Url(), true));
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"b86ca2.dat"_s)), "012 header\n010 ko\r\n");
        EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), "Kvitto\r\n");
        ASSERT_EQ(server.Requests().size(), 3);
        // The name of the answer file is also sent to the service as the output file.
        EXPECT_TRUE(server.Requests()[0].body.contains("<strOutFileName>b86ca2.dat</strOutFileName>"));
        EXPECT_TRUE(port.ListWindows().isEmpty());
    }
    {
        TFakeHttpServer server(
            Answers({{u"badbwebstp004"_s, u"x"_s}, {u"GetBawebErr"_s, u"Error - baweb.err Not found"_s}}));
        TScriptedUserPort port;
        EXPECT_TRUE(fetch(server.Url(), false));
        EXPECT_EQ(server.Requests().size(), 2); // no receipt asked for
        // The block before left a "baweb.ret", so the fetch must have removed it even though it
        // asks for no receipt.
        EXPECT_FALSE(QFile::exists(DataPath(u"baweb.ret"_s)));
    }
    // The main call succeeds and the error is found only in the report that is asked for
    // afterwards.
    TFakeHttpServer server(Answers(
        {{u"badbwebstp004"_s, u"x"_s}, {u"GetBawebErr"_s, u"Error - DB: Invalid user credentials for anna"_s}}));
    TScriptedUserPort port;
    port.Expect(u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    EXPECT_FALSE(fetch(server.Url(), true));
    // The file keeps the service's own words, while the user saw the mapped text.
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.err"_s)),
              "Error - DB: Invalid user credentials for anna\r\n");
    ExpectNoPasswordInFiles();
}

TEST_F(ZunWS, AComponentThatCannotBeCreatedRaisesForTheGeneralErrorDisplay)
{
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile1252);
    TFakeHttpServer server(Answers({}));
    TScriptedUserPort port; // the error is not shown here
    TZunWS ws(0);
    ws.SendMethod = 1;
    ws.FetchMethod = 1;
    // A factory that gives null is how a component that is not installed appears to the caller.
    ws.ComponentFactory = [](const QString&) { return std::unique_ptr<TDotNetComponent>(); };
    // Round 0 sends and round 1 fetches, with the same object, so the first exception must leave
    // it usable.
    for (int fetch = 0; fetch < 2; ++fetch) {
        try {
            if (fetch)
                ws.FetchFile(server.Url(), u"anna"_s, u"hemligt"_s, u"b86001.dat"_s, u"b86ca2.dat"_s, env.DataFolder(),
                             u"request"_s, 17, {}, false, true);
            else
                ws.SendFile(server.Url(), u"anna"_s, u"hemligt"_s, DataPath(u"pcinvit.txt"_s), DataPath(u"baweb.ret"_s),
                            u"111\n"_s, 730, {}, true);
            ADD_FAILURE() << "no error raised";
        } catch (const EDravikError& e) {
            EXPECT_EQ(e.Message(), u"Komponenten för metoden .NET finns inte installerad."_s);
        }
        // The hourglass must be taken down on the way out of the exception, too; otherwise it
        // would stay over the error display.
        EXPECT_EQ(port.BusyDepth(), 0);
    }
    EXPECT_TRUE(server.Requests().isEmpty());
    // No converted copy is left in the data folder when the component is missing.
    EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit_utf8.txt"_s)));
}
