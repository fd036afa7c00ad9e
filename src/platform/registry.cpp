/*
 * Looks up keys and values in a text file that takes the place of the registry. Both public
 * queries go through Lookup, which opens and scans the file anew on each call, so edits show up at
 * the next query. Nothing is cached or written back.
 */
#include "platform/registry.h"

#include "platform/code_page.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QStringList& Roots()
{
    static const QStringList roots = {QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_CURRENT_USER"),
                                      QStringLiteral("HKEY_USERS")};
    return roots;
}

// Strips outer backslashes and folds case so that keys compare as plain text: "\Software\Zun\"
// under HKEY_CURRENT_USER becomes "hkey_current_user\software\zun". An empty subKey stands for the
// root itself.
QString NormaliseKey(const QString& root, const QString& subKey)
{
    QString key = subKey;
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return (key.isEmpty() ? root : root + QLatin1Char('\\') + key).toCaseFolded();
}

// Finds the section of the key; fills the value when one of that name exists.
bool Lookup(const QString& root, const QString& subKey, const QString* valueName, QString* value)
{
    if (!Roots().contains(root, Qt::CaseInsensitive))
        return false;
    QFile file(TRegistry::FileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The stand-in file is UTF-8 when it is valid UTF-8, else Windows-1252.
    QString text = QString::fromUtf8(bytes);
    // Decoding puts the replacement character where bytes are not valid UTF-8, which triggers the
    // second decoding.
    if (text.contains(QChar::ReplacementCharacter))
        text = TCodePage::ToUnicode(bytes);
    const QString wanted = NormaliseKey(root.toUpper(), subKey);
    bool inSection = false;
    bool found = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Reaching the next header after the wanted section ends the scan, so a later section
            // of the same name is ignored.
            if (found && inSection)
                break; // only the first section of that name counts
            inSection = line.mid(1, line.size() - 2).trimmed().toCaseFolded() == wanted;
            if (inSection) {
                found = true;
                // Without a value name only the key's existence matters, so the header settles it.
                if (!valueName)
                    return true;
            }
            continue;
        }
        if (!inSection || !valueName || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString name = line.left(eq).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        // The first matching entry wins; one surrounding pair of quotes is removed from name and
        // value alike.
        if (name.compare(*valueName, Qt::CaseInsensitive) == 0) {
            QString v = line.mid(eq + 1).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            *value = v;
            return true;
        }
    }
    // True here means the key exists but lacks the value; the caller's text has not been touched.
    return found;
}

} // namespace

QString TRegistry::FileName()
{
    const QString fromEnv = qEnvironmentVariable("DRAVIK_REGISTRY_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::cleanPath(TFolders::CommonAppData() + QStringLiteral("/Zun/registry.ini"));
}

bool TRegistry::ReadString(const QString& root, const QString& subKey, const QString& valueName, QString* value)
{
    // Starts empty, so a missing value of an existing key reads as empty. On false the caller's
    // value is left alone.
    QString read;
    if (!Lookup(root, subKey, &valueName, &read))
        return false;
    if (value)
        *value = read;
    return true;
}

bool TRegistry::KeyExists(const QString& root, const QString& subKey)
{
    return Lookup(root, subKey, nullptr, nullptr);
}
