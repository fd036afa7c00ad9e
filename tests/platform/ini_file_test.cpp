// The initialisation file: the private-profile semantics the settings file relies on.
#include "platform/ini_file.h"
#include "platform/locale_formats.h"
#include "support/qt_print.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A hand-written file: other letter cases, comments, LF and CR LF line ends, a repeated key and a
// repeated section, Windows-1252 text.
const QByteArray kHandWritten = "; Dravik settings\r\n"
                                "[Settings]\r\n"
                                "ForNr=7\r\n"
                                "forNR=8\r\n"
                                "Hex=0x1F\r\n"
                                "HexUpper=0X1f\r\n"
                                "Garbage=12abc\r\n"
                                "Empty=\r\n"
                                "Negative=-5\r\n"
                                "  Spaced  =  42  \r\n"
                                "Quoted=\"  a b  \"\r\n"
                                ";Commented=1\r\n"
                                "Flag=2\r\n"
                                "Off=0\r\n"
                                "TestDate=2024-03-31\r\n"
                                "OtherDate=31/03/2024\r\n"
                                "NoDate=\r\n"
                                "[settings]\n"
                                "Second=only in the second section of that name\n"
                                "[G\xC5RD]\n"
                                "Namn=G\xE5rd \x80\n";

} // namespace

// Puts one file through the read methods. Names match without regard to letter case, and the first
// matching section and key win. The default "-" is no value in the file, so a fallback can be told
// from a value that was found.
TEST(IniFile, ReadsCaseInsensitivelyFirstMatchAndValueForms)
{
    TTestEnvironment env;
    TIniFile ini(env.WriteFile(u"t.ini"_s, kHandWritten));
    const QString s = u"SETTINGS"_s;
    EXPECT_EQ(ini.ReadString(s, u"fornr"_s, u"-"_s), u"7"_s); // first of two keys
    // Blanks around both the name and the value are dropped; in the next check the quotes keep the
    // inner blanks and are removed themselves.
    EXPECT_EQ(ini.ReadString(s, u"spaced"_s, u"-"_s), u"42"_s);
    EXPECT_EQ(ini.ReadString(s, u"Quoted"_s, u"-"_s), u"  a b  "_s);
    // A key with nothing after "=" counts as found, so the text is empty and not the default.
    // ReadInteger treats the same key differently and returns its default.
    EXPECT_EQ(ini.ReadString(s, u"Empty"_s, u"-"_s), QString());
    EXPECT_EQ(ini.ReadString(s, u"Commented"_s, u"-"_s), u"-"_s);
    EXPECT_EQ(ini.ReadString(s, u"Second"_s, u"-"_s), u"-"_s); // first section of a name
    EXPECT_EQ(ini.ReadString(u"Missing"_s, u"ForNr"_s, u"-"_s), u"-"_s);
    // The section is stored with the byte C5 (Å) and asked for with "å", so case folding has to
    // work on decoded letters beyond ASCII. The byte 80 decodes to "€".
    EXPECT_EQ(ini.ReadString(u"gård"_s, u"NAMN"_s, u"-"_s), u"Gård €"_s);

    struct TIntCase
    {
        const char16_t* key;
        int expected;
    };
    // No entry holds 99, so that result means the default was used. 0x1F gives 1 * 16 + 15 = 31 in
    // either spelling of the prefix. 12abc gives 99 and not 12: trailing letters reject the whole
    // value.
    const TIntCase ints[] = {{u"ForNr", 7},     {u"Hex", 31},    {u"HexUpper", 31}, {u"Garbage", 99}, {u"Empty", 99},
                             {u"Negative", -5}, {u"Spaced", 42}, {u"Missing", 99},  {u"Quoted", 99}};
    for (const TIntCase& c : ints)
        EXPECT_EQ(ini.ReadInteger(s, QString::fromUtf16(c.key), 99), c.expected)
            << QString::fromUtf16(c.key).toStdString();

    EXPECT_TRUE(ini.ReadBool(s, u"Flag"_s, false)); // non-zero is true
    EXPECT_FALSE(ini.ReadBool(s, u"Off"_s, true));
    EXPECT_TRUE(ini.ReadBool(s, u"Missing"_s, true));
    // Text that is no number gives the default. Had 12abc been read as 12, the result would be
    // true.
    EXPECT_FALSE(ini.ReadBool(s, u"Garbage"_s, false));

    const QDate fallback(2000, 1, 1);
    EXPECT_EQ(ini.ReadDate(s, u"TestDate"_s, fallback), QDate(2024, 3, 31));
    EXPECT_EQ(ini.ReadDate(s, u"OtherDate"_s, fallback), fallback); // not the locale's format
    EXPECT_EQ(ini.ReadDate(s, u"NoDate"_s, fallback), fallback);
    // An invalid date passes through as the default, which lets a caller tell "no date" from a
    // real one.
    EXPECT_FALSE(ini.ReadDate(s, u"NoDate"_s, QDate()).isValid());

    EXPECT_TRUE(ini.SectionExists(u"GåRD"_s));
    EXPECT_TRUE(ini.ValueExists(s, u"EMPTY"_s));
    EXPECT_FALSE(ini.ValueExists(s, u"Commented"_s));
    // The list shows every header as spelled and in file order, so the second [settings] appears
    // too, although a lookup by name reaches only the first.
    EXPECT_EQ(ini.ReadSections(), (QStringList{u"Settings"_s, u"settings"_s, u"GÅRD"_s}));
    EXPECT_EQ(ini.ReadSectionKeys(u"gård"_s), QStringList{u"Namn"_s});
}

// Each case makes its change on a fresh file and compares the whole content byte for byte, so a
// stray change to a comment, blank line or line end fails.
TEST(IniFile, ChangesTouchOnlyTheirOwnLines)
{
    // Mixed line ends and comments show that every other byte stays as it was.
    const QByteArray original = "; header comment\r\n"
                                "[Settings]\r\n"
                                "ForNr=7\r\n"
                                "; note\r\n"
                                "besNR = 1\r\n"
                                "\r\n"
                                "\r\n"
                                "[Misc]\n"
                                "UseFake = 1\n"
                                "; tail\n";
    // A null before means that the file does not exist when the change runs. The change returns
    // the success of its writes, and after is the complete expected content.
    struct TCase
    {
        const char* name;
        QByteArray before;
        std::function<bool(TIniFile&)> change;
        QByteArray after;
    };
    // Added lines end in CR LF even in a section that uses LF. A new section gets an empty line
    // before it, except in a new file, and an unfinished last line is ended first: "x=1" is
    // followed by its own CR LF, then the empty line, then [B]. Erasing a section removes
    // everything up to the next header, comments included. Deleting something absent succeeds and
    // leaves the bytes alone.
    const TCase cases[] = {
        {"value of an existing key, spelled as in the file", original,
         [](TIniFile& i) { return i.WriteString(u"settings"_s, u"FORNR"_s, u"12"_s); },
         "; header comment\r\n[Settings]\r\nForNr=12\r\n; note\r\nbesNR = 1\r\n\r\n\r\n[Misc]\nUseFake = 1\n; tail\n"},
        {"new key after the last non-blank line of its section", original,
         [](TIniFile& i) { return i.WriteInteger(u"SETTINGS"_s, u"ScanOrder"_s, 1); },
         "; header comment\r\n[Settings]\r\nForNr=7\r\n; note\r\nbesNR = 1\r\nScanOrder=1\r\n\r\n\r\n[Misc]\nUseFake = "
         "1\n; tail\n"},
        {"new key in the last section", original,
         [](TIniFile& i) { return i.WriteBool(u"misc"_s, u"ShowAvgYieldCalcDlg"_s, false); },
         original + "ShowAvgYieldCalcDlg=0\r\n"},
        {"new section at the end of the file", original,
         [](TIniFile& i) { return i.WriteString(u"WebService"_s, u"URL"_s, u"https://x/dorvoservice.asmx"_s); },
         original + "\r\n[WebService]\r\nURL=https://x/dorvoservice.asmx\r\n"},
        {"delete a key", original, [](TIniFile& i) { return i.DeleteKey(u"Settings"_s, u"BesNr"_s); },
         "; header comment\r\n[Settings]\r\nForNr=7\r\n; note\r\n\r\n\r\n[Misc]\nUseFake = 1\n; tail\n"},
        {"delete a key that is not there", original,
         [](TIniFile& i) { return i.DeleteKey(u"Settings"_s, u"TjmNr"_s) && i.DeleteKey(u"None"_s, u"X"_s); },
         original},
        {"erase a section in the middle", original, [](TIniFile& i) { return i.EraseSection(u"SETTINGS"_s); },
         "; header comment\r\n[Misc]\nUseFake = 1\n; tail\n"},
        {"erase the last section", original, [](TIniFile& i) { return i.EraseSection(u"misc"_s); },
         "; header comment\r\n[Settings]\r\nForNr=7\r\n; note\r\nbesNR = 1\r\n\r\n\r\n"},
        {"erase a section that is not there", original, [](TIniFile& i) { return i.EraseSection(u"ImportIso"_s); },
         original},
        {"new key after a last line without a line end", "[A]\r\nx=1",
         [](TIniFile& i) { return i.WriteString(u"a"_s, u"y"_s, u"2"_s); }, "[A]\r\nx=1\r\ny=2\r\n"},
        {"new section after a last line without a line end", "[A]\r\nx=1",
         [](TIniFile& i) { return i.WriteString(u"B"_s, u"y"_s, u"2"_s); }, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"a file that does not exist yet", QByteArray(),
         [](TIniFile& i) { return i.WriteDate(u"Settings"_s, u"TestDate"_s, QDate()); }, "[Settings]\r\nTestDate=\r\n"},
        {"a date in the locale's short format", "[Settings]\r\nTestDate=\r\n",
         [](TIniFile& i) { return i.WriteDate(u"Settings"_s, u"TestDate"_s, QDate(2024, 1, 5)); },
         "[Settings]\r\nTestDate=2024-01-05\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestEnvironment env;
        const QString path = env.DataFolder() + u"/Dravik.ini"_s;
        // Tests for null and not for empty: an empty but non-null array would still create a file
        // of zero bytes.
        if (!c.before.isNull())
            env.WriteFile(path, c.before);
        TIniFile ini(path);
        EXPECT_TRUE(c.change(ini)) << ini.LastError().toStdString();
        EXPECT_EQ(TTestEnvironment::ReadFile(path), c.after);
    }
}

TEST(IniFile, ReadsTheFileAnewForEveryOperation)
{
    TTestEnvironment env;
    const QString path = env.WriteFile(u"Dravik.ini"_s, "[Settings]\r\nForNr=1\r\n");
    // This one object lives through all the outside changes below, so any content it kept from an
    // earlier read would show as an old number.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(u"Settings"_s, u"ForNr"_s, 0), 1);
    env.WriteFile(path, "[Settings]\r\nForNr=2\r\nBesNr=3\r\n"); // changed behind its back
    EXPECT_EQ(ini.ReadInteger(u"Settings"_s, u"ForNr"_s, 0), 2);
    // Only one digit differs from the previous content, so comparing file sizes, or coarse time
    // stamps, could miss the change.
    env.WriteFile(path, "[Settings]\r\nForNr=4\r\nBesNr=3\r\n"); // again, at once, to the same size
    EXPECT_EQ(ini.ReadInteger(u"Settings"_s, u"ForNr"_s, 0), 4);
    env.WriteFile(path, "[Settings]\r\nForNr=2\r\nBesNr=3\r\n");
    // The write must also start from the current bytes. Built on the content read last, it would
    // put ForNr=4 back in place of 2.
    ASSERT_TRUE(ini.WriteInteger(u"Settings"_s, u"ScanOrder"_s, 0));
    EXPECT_EQ(TTestEnvironment::ReadFile(path), QByteArray("[Settings]\r\nForNr=2\r\nBesNr=3\r\nScanOrder=0\r\n"));
}

TEST(IniFile, WritesAtomicallyAndReportsAFailedWrite)
{
    TTestEnvironment env;
    const QString path = env.WriteFile(u"data/Dravik.ini"_s, "[Settings]\r\nForNr=1\r\n");
    // A second name of the same file still shows the old bytes after the write: the new text went
    // to a new file that replaced the old one in one step.
    const QString oldName = env.Root() + u"/data/old-link"_s;
    // A hard link names the same stored data, so writing in place would change what both names
    // show. Both names lie in one folder because a hard link cannot cross file systems.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()), 0);
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger(u"Settings"_s, u"ForNr"_s, 2)) << ini.LastError().toStdString();
    EXPECT_EQ(TTestEnvironment::ReadFile(path), QByteArray("[Settings]\r\nForNr=2\r\n"));
    EXPECT_EQ(TTestEnvironment::ReadFile(oldName), QByteArray("[Settings]\r\nForNr=1\r\n"));
    // Hidden files are listed too, since a leftover temporary file might have a name that starts
    // with a dot.
    EXPECT_EQ(QDir(env.Root() + u"/data"_s).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"Dravik.ini"_s, u"old-link"_s})); // no temporary file left behind

    // A folder that cannot exist (its parent is a file): every kind of write fails with a text.
    const QString blocker = env.WriteFile(u"blocker"_s, "a file");
    TIniFile nowhere(blocker + u"/Dravik.ini"_s);
    EXPECT_FALSE(nowhere.WriteString(u"Settings"_s, u"ForNr"_s, u"1"_s));
    EXPECT_FALSE(nowhere.LastError().isEmpty());
    // Reading reports no failure of its own: a file that cannot be opened simply gives the
    // default.
    EXPECT_EQ(nowhere.ReadInteger(u"Settings"_s, u"ForNr"_s, 5), 5);
}

TEST(IniFile, AFileThatCannotBeReadIsNeverReplaced)
{
    TTestEnvironment env;
    const QByteArray original = "[Settings]\r\nForNr=7\r\n";
    const QString folder = env.Root() + u"/shared"_s;
    const QString path = env.WriteFile(u"shared/Dravik.ini"_s, original);
    // The folder and the file may be written, but the file cannot be read: a write that went ahead
    // would put a file holding only its own key in place of the settings.
    ::chmod(QFile::encodeName(env.Root()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ::chmod(QFile::encodeName(path).constData(), 0222);

    // True only if the write is refused with an error text and the read falls back to "-",
    // although the file does hold ForNr=7. The reader is built inside, so in the child it is
    // created after the change of user.
    const auto attempt = [&path]() {
        TIniFile ini(path);
        const bool written = ini.WriteString(u"Settings"_s, u"BesNr"_s, u"1"_s);
        return !written && !ini.LastError().isEmpty() && ini.ReadString(u"Settings"_s, u"ForNr"_s, u"-"_s) == u"-"_s;
    };
    bool refused = false;
    // Permission bits do not stop the superuser from reading, so the direct attempt proves
    // something only for an ordinary user.
    if (::geteuid() != 0) {
        refused = attempt();
    } else {
        // The superuser reads every file: try it as an ordinary user in a child process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group must go first: after setuid has given up root, setgid would no longer be
            // allowed. The child leaves through _exit, which skips destructors and exit handlers,
            // so cleaning up and reporting stay with the parent. Its status is 0 for refused, 1
            // for not refused and 2 when the user could not be changed.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(attempt() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status has a meaning only after a normal exit, so death by a signal has to be
        // ruled out first.
        ASSERT_TRUE(WIFEXITED(status));
        // Status 2 says nothing about TIniFile, so the test stops here instead of counting it as a
        // write that went through.
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
        refused = WEXITSTATUS(status) == 0;
    }
    EXPECT_TRUE(refused);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Works only after the mode has been set back to 0600, since an ordinary user could not read
    // the file before that.
    EXPECT_EQ(TTestEnvironment::ReadFile(path), original);
}

TEST(IniFile, AFileOfMoreThan4MBIsRefusedAsUnreadable)
{
    TTestEnvironment env;
    // ForNr stands near the start, so losing it shows that an oversized file is refused as a whole
    // and not cut off at the limit.
    const QByteArray head = "[Settings]\r\nForNr=7\r\n[Notes]\r\nText=";
    struct TCase
    {
        qsizetype size;
        bool readable;
    };
    // The two sizes sit on either side of the limit: 4194304 bytes are accepted, 4194305 are not.
    for (const TCase c : {TCase{4 * 1024 * 1024, true}, TCase{4 * 1024 * 1024 + 1, false}}) {
        // The filler extends the value of Text, so the file has exactly the wanted size and stays
        // well formed.
        const QByteArray bytes = head + QByteArray(c.size - head.size(), 'x');
        const QString path = env.WriteFile(u"Dravik.ini"_s, bytes);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger(u"Settings"_s, u"ForNr"_s, 0), c.readable ? 7 : 0) << c.size;
        // What counts is the size before the write: a file of exactly 4 MB still takes the new
        // line.
        EXPECT_EQ(ini.WriteInteger(u"Settings"_s, u"BesNr"_s, 1), c.readable) << c.size;
        EXPECT_EQ(ini.LastError().contains(u"larger than 4 MB"_s), !c.readable) << ini.LastError().toStdString();
        if (!c.readable) {
            EXPECT_EQ(TTestEnvironment::ReadFile(path), bytes); // never replaced
        }
    }
}

TEST(IniFile, TextIsWindows1252)
{
    TTestEnvironment env;
    const QString path = env.DataFolder() + u"/Dravik.ini"_s;
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString(u"Gård"_s, u"Namn"_s, u"åäö"_s));
    // GÅRD matches the section created as Gård, so Tecken is added there and the header keeps its
    // first spelling.
    ASSERT_TRUE(ini.WriteString(u"GÅRD"_s, u"Tecken"_s, u"€ Ω"_s)); // Ω has no byte: '?'
    EXPECT_EQ(TTestEnvironment::ReadFile(path), QByteArray("[G\xE5rd]\r\nNamn=\xE5\xE4\xF6\r\nTecken=\x80 ?\r\n"));
    EXPECT_EQ(ini.ReadString(u"gÅrd"_s, u"namn"_s, QString()), u"åäö"_s);
    // The replacement is lasting: the file holds a real question mark, and the original letter
    // cannot be read back.
    EXPECT_EQ(ini.ReadString(u"gård"_s, u"Tecken"_s, QString()), u"€ ?"_s);
}
