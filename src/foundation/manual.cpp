/*
 * Looks for the manual's folder anew on each request and turns a page name into a file URL.
 * StepPage only makes names, which PageUrl can then resolve.
 */
#include "foundation/manual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Manual {

QString Folder()
{
    QStringList candidates;
    const QString given = qEnvironmentVariable("DRAVIK_MANUAL_DIR");
    if (!given.isEmpty())
        candidates << given;
    const QString programFolder = QCoreApplication::applicationDirPath();
    candidates << programFolder + u"/manual"_s << programFolder + u"/../share/dravik/manual"_s;
    for (const QString& folder : candidates) {
        if (QFileInfo(folder + u"/index.html"_s).isFile())
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    return {};
}

QString PageUrl(const QString& page)
{
    const QString folder = Folder();
    if (folder.isEmpty())
        return {};
    // Without '#', hash is -1 and left(-1) keeps the whole name. "support.html#kontrollen" gives
    // the path "support.html" and the fragment "kontrollen"; left in the path, the '#' would be
    // encoded as part of the file name.
    const qsizetype hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(folder + u'/' + page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url.toString();
}

QString StepPage(int step)
{
    return step >= 0 && step <= 7 ? u"steg-%1.html"_s.arg(step) : u"index.html"_s;
}

} // namespace Manual
