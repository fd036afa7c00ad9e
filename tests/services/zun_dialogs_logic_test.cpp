/*
 * Checks the logic behind the send and fetch dialogs without opening a window. The chosen method
 * is stored in and read from an ini file, and Start is run with a scripted port playing the user.
 * The port's answers and expected messages have to be queued before Start, which uses them up as
 * it goes. Each case has its own scratch folders or removes what an earlier case left, because
 * files found there change the outcome.
 */
#include "dataset/cursor.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "services/zun_export.h"
#include "services/zun_import.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// What the send and fetch dialogs keep between showings, the send dialog's save path without an
// extension, and the fetch dialog's start button on answers that give nothing to read.

namespace {

QString SettingsFile(const TTestEnvironment& env)
{
    return QDir(env.DataFolder()).filePath(u"Dravik.ini"_s);
}

} // namespace

TEST(ZunDialogMethods, SendMethodPrefersMetodOverTheOlderMethod)
{
    struct TCase
    {
        const char* what;
        QByteArray export_; // the section's lines
        int method;
    };
    // "Metod" wins when it has a value: with "Metod=0" and "Method=1" the result is MethodDirect.
    // An empty "Metod" counts as absent, so "Method=1" decides. With neither, the method is
    // MethodDirect.
    const TCase cases[] = {
        {"nothing stored", "", TZunExport::MethodDirect},
        {"only the older key", "Method=1\r\n", TZunExport::MethodChoosePath},
        {"both keys", "Metod=0\r\nMethod=1\r\n", TZunExport::MethodDirect},
        {"an empty Metod", "Metod=\r\nMethod=1\r\n", TZunExport::MethodChoosePath},
        {"only Metod", "Metod=1\r\n", TZunExport::MethodChoosePath},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTestEnvironment env;
        env.WriteFile(SettingsFile(env), "[Export]\r\n" + c.export_);
        EXPECT_EQ(TZunExport::StoredMethod(SettingsFile(env)), c.method);
    }
}

TEST(ZunDialogMethods, MethodsAreStoredAndReadBack)
{
    TTestEnvironment env;
    const QString file = SettingsFile(env);
    // Export starts with the older key alone and import with the newer one, so the first round
    // must add a key in one section and replace it in the other.
    env.WriteFile(file, "[Export]\r\nMethod=0\r\n[Import]\r\nMetod=1\r\n");
    // Import gets 1 - method, that is 0, 2 and 1, so a mix-up of the sections would show. Values
    // outside 0 and 1 come back as stored.
    for (int method : {1, -1, 0}) {
        ASSERT_TRUE(TZunExport::StoreMethod(file, method));
        ASSERT_TRUE(TZunImport::StoreMethod(file, 1 - method));
        EXPECT_EQ(TZunExport::StoredMethod(file), method);
        EXPECT_EQ(TZunImport::StoredMethod(file), 1 - method);
        // Read past StoredMethod, with 99 as a default that is never stored, to prove that "Metod"
        // is the key written.
        EXPECT_EQ(TIniFile(file).ReadInteger(u"Export"_s, u"Metod"_s, 99), method);
    }
    // With no file at all, the default applies.
    QFile::remove(file);
    EXPECT_EQ(TZunImport::StoredMethod(file), TZunImport::MethodDirect);
}

TEST(ZunDialogStart, SavePathWithoutExtensionTakesTxt)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TTestMilking tm;
    // One row, so that there is something to send.
    tm.cdsData.Append();
    tm.cdsData.Field(u"CowId"_s).SetInteger(5);
    tm.cdsData.Post();
    SendFile::THeader header;
    header.herdNumber = u"07012345"_s;
    QDir(env.Root()).mkdir(u"usb"_s);
    struct TCase
    {
        const char* chosen;
        const char* written;
    };
    // ".txt" is added only when the chosen name has no extension; "kopia.dat" is kept.
    const TCase cases[] = {{"usb/kopia", "usb/kopia.txt"}, {"usb/kopia.dat", "usb/kopia.dat"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chosen);
        port.AnswerSaveFile(QDir(env.Root()).filePath(QString::fromLatin1(c.chosen)));
        // The user answers No to whether the sending succeeded. Start therefore returns false,
        // although the file has been written.
        port.Expect(u"Lyckades sändningen?"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No,
                    TMsgDlgBtn::No);
        // The archive copies of the cases before are earlier sends of today.
        for (const QString& old : QDir(env.DataFolder()).entryList({u"07012345_*.txt"_s}))
            QFile::remove(QDir(env.DataFolder()).filePath(old));
        TZunExport send(tm, env.DataFolder(), header);
        EXPECT_FALSE(send.Start(TZunExport::MethodChoosePath, {}));
        const QString written = QDir(env.Root()).filePath(QString::fromLatin1(c.written));
        // The saved file must equal the send file byte for byte.
        EXPECT_EQ(TTestEnvironment::ReadFile(written), TTestEnvironment::ReadFile(send.SendFileName()));
    }
    EXPECT_FALSE(QFile::exists(QDir(env.Root()).filePath(u"usb/kopia"_s)));
}

TEST(ZunDialogStart, FetchWithNothingToReadShowsNoCounts)
{
    const QString noData = u"Det finns ingen data att hämta!"_s;
    struct TCase
    {
        const char* what;
        bool fetched;       // what the service call returns
        const char* answer; // the answer it leaves in the data folder; nullptr: none
        bool message;       // "Det finns ingen data att hämta!"
        bool counted;       // the counts memo is filled
    };
    // A missing answer and an empty one differ: only the missing one gives the message, and only
    // the empty one is read and counted.
    const TCase cases[] = {
        {"a successful call that left no answer", true, nullptr, true, false},
        {"a failed call with an old answer there", false, "012\r\n", false, false}, // the call told its error
        {"an empty answer", true, "", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTestEnvironment env;
        TScriptedUserPort port;
        TTestMilking tm;
        const QString answer = QDir(env.DataFolder()).filePath(u"b86ca2.dat"_s);
        // Tests the pointer, not the text, so "" still creates an empty file.
        if (c.answer)
            env.WriteFile(answer, c.answer);
        if (c.message)
            port.Expect(noData, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TZunImport import(tm);
        // A reading before leaves counts that must not stand for this one.
        const QString earlier = env.WriteFile(QDir(env.Root()).filePath(u"earlier.dat"_s), "");
        port.AnswerOpenFile(earlier);
        import.Start(TZunImport::MethodChoosePath, env.DataFolder(), {}, QDate(2024, 1, 31));
        // Proves that there are old counts to clear; even an empty file yields all eight lines.
        ASSERT_EQ(import.CountLines().size(), 8);

        EXPECT_FALSE(import.Start(
            TZunImport::MethodDirect, env.DataFolder(), [&c] { return c.fetched; }, QDate(2024, 1, 31)));
        EXPECT_FALSE(import.DataFetched());
        // Without a reading the eight lines from before must be gone.
        EXPECT_EQ(import.CountLines().size(), c.counted ? 8 : 0);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}
