#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The manual as the build made it: a page per step and per dialog, a part for the support staff,
// and every link and picture of every page leading somewhere (a section link to a heading of its
// page, a picture to a file the screenshots made).
TEST(Manual, EveryPageIsBuiltAndEveryLinkAndPictureResolves)
{
    const QDir folder(QStringLiteral(DRAVIK_BUILT_MANUAL_DIR));
    QStringList expected{u"index.html"_s, u"support.html"_s};
    for (int step = 0; step <= 7; ++step)
        expected << u"steg-%1.html"_s.arg(step);
    expected << u"dialog-hamta-managementsystem.html"_s << u"dialog-hamta-kokontrollen.html"_s
             << u"dialog-sand-kokontroll.html"_s << u"dialog-kommunikation.html"_s << u"dialog-sok.html"_s
             << u"dialog-sortera.html"_s;
    for (const QString& page : expected)
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();

    static const QRegularExpression link(u"(href|src)=\"([^\"]+)\""_s);
    static const QRegularExpression id(u"id=\"([^\"]+)\""_s);
    int pictures = 0;
    for (const QString& page : folder.entryList({u"*.html"_s})) {
        const QString html = Read(folder.filePath(page));
        EXPECT_TRUE(html.contains(u"<html lang=\"sv\">"_s)) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString target = m.captured(2);
            const QString file = target.section(u'#', 0, 0);
            const QString section = target.section(u'#', 1);
            SCOPED_TRACE(QString(page + u" -> "_s + target).toStdString());
            ASSERT_TRUE(folder.exists(file));
            if (m.captured(1) == u"src"_s) {
                ++pictures;
                EXPECT_GT(QFileInfo(folder.filePath(file)).size(), 1000);
            }
            if (!section.isEmpty()) {
                QSet<QString> ids;
                for (auto i = id.globalMatch(Read(folder.filePath(file))); i.hasNext();)
                    ids.insert(i.next().captured(1));
                EXPECT_TRUE(ids.contains(section));
            }
        }
    }
    EXPECT_GE(pictures, 15);
}
