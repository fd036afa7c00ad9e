// The bytes a saved text window writes and how they reach the disk.
#include "support/qt_print.h"
#include "widget_logic/error_form_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker keeps a file that cannot be opened from looking like an empty one in a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(ErrorFormLogic, SavedFileIsTheCaptionThenEveryLineInWindows1252WithCrLf)
{
    struct Case
    {
        const char* name;
        QString caption;
        QStringList lines;
        QByteArray bytes;
    };
    // In Windows-1252 the letters ä, ö and å are E4, F6 and E5, and the euro sign is 80. The last
    // line also ends with CR LF, and an empty line is kept as a bare CR LF. CR LF inside a line is
    // one break, not two, so "a\r\nb" gives no blank line between. The bytes for "Łódź" are split
    // into two literals because a hex escape would take the following 'd' as another digit.
    const Case cases[] = {
        {"Swedish letters and the euro sign",
         QStringLiteral("Användbara prov"),
         {QStringLiteral("Löpnr:  12 Kassett:1"), QString(), QStringLiteral("Kö på 5 €")},
         QByteArray("Anv\xE4ndbara prov\r\nL\xF6pnr:  12 Kassett:1\r\n\r\nK\xF6 p\xE5 5 \x80\r\n")},
        {"no lines: the caption alone", QStringLiteral("Information"), {}, QByteArray("Information\r\n")},
        {"a break inside a line starts a new line",
         QStringLiteral("Fellista"),
         {QStringLiteral("a\r\nb"), QStringLiteral("c\nd"), QStringLiteral("e\rf")},
         QByteArray("Fellista\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n")},
        {"characters the code page lacks become '?'",
         QStringLiteral("Łódź"),
         {QStringLiteral("x\u2192y")},
         QByteArray("?\xF3"
                    "d?\r\nx?y\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TErrorFormLogic::SavedFileBytes(c.caption, c.lines), c.bytes);
    }
}

TEST(ErrorFormLogic, AddsTheDefaultExtensionOnlyToANameWithout)
{
    struct Case
    {
        QString chosen;
        QString saved;
    };
    // The extension is looked for in the file name alone: the dot in the folder "mapp.d" does not
    // count. An empty name stays empty rather than turning into ".txt".
    const Case cases[] = {
        {QStringLiteral("/tmp/Borttagna prov"), QStringLiteral("/tmp/Borttagna prov.txt")},
        {QStringLiteral("/tmp/lista.txt"), QStringLiteral("/tmp/lista.txt")},
        {QStringLiteral("/tmp/lista.csv"), QStringLiteral("/tmp/lista.csv")},
        {QStringLiteral("/tmp/mapp.d/lista"), QStringLiteral("/tmp/mapp.d/lista.txt")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TErrorFormLogic::WithDefaultExtension(c.chosen), c.saved) << c.chosen.toStdString();
}

TEST(ErrorFormLogic, WriteFileReplacesAnOlderFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lista.txt"));
    {
        // The inner block closes the old file, and so flushes it, before WriteFile opens the same
        // path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the 4 new bytes, so a write that did not truncate would
        // leave a tail of 'x'.
        old.write(QByteArray(500, 'x'));
    }
    // An empty string means success; otherwise the result is the error text.
    EXPECT_EQ(TErrorFormLogic::WriteFile(path, QByteArrayLiteral("Ny\r\n")), QString());
    EXPECT_EQ(ReadAll(path), QByteArrayLiteral("Ny\r\n"));
}

TEST(ErrorFormLogic, WriteFileReportsThePlatformErrorAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "saknas" is never created, so the write has nowhere to go and must not create the
    // path itself.
    const QString inMissingFolder = dir.filePath(QStringLiteral("saknas/lista.txt"));
    const QString error = TErrorFormLogic::WriteFile(inMissingFolder, QByteArrayLiteral("x\r\n"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));

    // A folder in the file's place stays a folder.
    const QString folder = dir.filePath(QStringLiteral("mapp"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("mapp")));
    EXPECT_FALSE(TErrorFormLogic::WriteFile(folder, QByteArrayLiteral("x\r\n")).isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A lone carriage return separates the path from the reason in the message.
    EXPECT_EQ(TErrorFormLogic::WriteErrorMessage(QStringLiteral("/tmp/a.txt"), QStringLiteral("No space left")),
              QStringLiteral("Kan inte skapa filen /tmp/a.txt\rNo space left"));
}

} // namespace
