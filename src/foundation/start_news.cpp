/*
 * Turns a built-in table of news into plain text lines and shows them when the product version is
 * later than the one last recorded. ShowStartNews reads that record from the settings, passes the
 * lines to the current user port's text window and then records the new version, so the next start
 * with it stays quiet.
 */
#include "foundation/start_news.h"

#include "foundation/globals.h"
#include "foundation/user_port.h"

namespace {

struct TNewsBlock
{
    const char* version;
    // Each item is one bullet; "\n" starts a continuation line.
    std::initializer_list<const char*> items;
};

// The news text, newest version first.
const TNewsBlock kNews[] = {
    {"1.00",
     {"Provmjölkning med AMS: hämtar mjölkningar och händelser från\nmanagementsystemet och beräknar varje kos "
      "24-timmarsavkastning.",
      "Tomma provkoppar markeras och streckkoderna läses kassett för kassett.",
      "Mjölkningslistan kontrolleras mot kokontrollen innan den sänds.",
      "Påbörjad provmjölkning sparas och återupptas vid nästa start."}},
};

} // namespace

QStringList StartNewsLines(const QString& applicationTitle)
{
    QStringList lines;
    for (const TNewsBlock& block : kNews) {
        lines.append(QStringLiteral("Nyheter i version ") + QString::fromUtf8(block.version) + QStringLiteral(" av ")
                     + applicationTitle + QLatin1Char(':'));
        for (const char* item : block.items) {
            const QStringList parts = QString::fromUtf8(item).split(QLatin1Char('\n'));
            // Both prefixes are four characters long: "a\nb" gives "*   a" and then "    b".
            for (qsizetype i = 0; i < parts.size(); ++i)
                lines.append((i == 0 ? QStringLiteral("*   ") : QStringLiteral("    ")) + parts[i]);
        }
        lines.append(QString());
    }
    return lines;
}

bool ShowStartNews(TGlobals& globals, const QString& productVersion)
{
    const QString shown = globals.ReadStartInfoVersion();
    // An equal stored version ends here with nothing shown or written; an empty one sorts before
    // "1.00", so the news appears.
    if (!(shown < productVersion))
        return false;
    TTextWindowContent content;
    content.caption = QStringLiteral("Information");
    content.saveFileName = QStringLiteral("Information");
    content.fontFamily = QStringLiteral("MS Sans Serif");
    content.fontPointSize = 8;
    content.lines = StartNewsLines(QStringLiteral("Dravik"));
    TUserPort::Current().ShowTextWindow(content);
    globals.WriteStartInfoVersion(productVersion);
    return true;
}
