/*
 * Works out the program's folders as text, asking the environment or Qt anew on each call and
 * creating nothing on disk. DataFolder is built on CommonAppData and so follows its environment
 * override, while UserConfigFolder is not affected by either override.
 */
#include "platform/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString FromEnvironment(const char* name)
{
    // Unset and empty are treated alike: the empty result makes the caller use its default.
    // cleanPath also drops a trailing separator, so "/data/" becomes "/data".
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return {};
    QString cleaned = QDir::cleanPath(value);
    return QDir::toNativeSeparators(cleaned);
}
} // namespace

QString TFolders::CommonAppData()
{
    QString path = FromEnvironment("DRAVIK_COMMON_APPDATA");
    if (path.isEmpty())
        path = QDir::toNativeSeparators(
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    return path;
}

QString TFolders::ProgramFiles()
{
    const QString path = FromEnvironment("DRAVIK_PROGRAM_FILES");
    return path.isEmpty() ? QDir::toNativeSeparators(QStringLiteral("/opt")) : path;
}

QString TFolders::SpecialFolder(int folderId)
{
    switch (folderId) {
    case CommonAppDataId: return CommonAppData();
    case ProgramFilesId: return ProgramFiles();
    default: return {};
    }
}

QString TFolders::DataFolder()
{
    return QDir::toNativeSeparators(QDir::cleanPath(CommonAppData() + QStringLiteral("/Zun/Dravik")));
}

QString TFolders::UserConfigFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/Zun/Dravik")));
}
