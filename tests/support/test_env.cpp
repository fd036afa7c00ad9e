/*
 * Points the program at a temporary folder through environment variables and puts the old values
 * back at the end. The constructor saves the variables before it overwrites them, and the
 * destructor restores them before its members, the folder among them, are destroyed. The
 * environment belongs to the whole process and is inherited by programs started from it, so
 * objects that overlap must be destroyed in reverse order.
 */
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {
// A variable set by the constructor must be listed here, or its change outlives the object.
const char* const kVariables[] = {"DRAVIK_COMMON_APPDATA", "DRAVIK_PROGRAM_FILES", "DRAVIK_REGISTRY_FILE",
                                  "DRAVIK_KEY_FILE", "XDG_CONFIG_HOME"};
}

struct TTestEnvironment::TSaved
{
    std::vector<std::pair<QByteArray, std::pair<bool, QByteArray>>> values;
};

TTestEnvironment::TTestEnvironment(bool createDataFolder)
    : m_saved(std::make_unique<TSaved>())
{
    // The flag is kept beside the value because qgetenv returns an empty array both for an unset
    // variable and for an empty one.
    for (const char* name : kVariables)
        m_saved->values.push_back({name, {qEnvironmentVariableIsSet(name), qgetenv(name)}});
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("common"));
    root.mkpath(QStringLiteral("programs"));
    root.mkpath(QStringLiteral("config"));
    qputenv("DRAVIK_COMMON_APPDATA", CommonAppData().toLocal8Bit());
    qputenv("DRAVIK_PROGRAM_FILES", ProgramFiles().toLocal8Bit());
    qputenv("DRAVIK_REGISTRY_FILE", RegistryFile().toLocal8Bit());
    qputenv("DRAVIK_KEY_FILE", KeyFile().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
    if (createDataFolder)
        QDir().mkpath(DataFolder());
}

TTestEnvironment::~TTestEnvironment()
{
    for (const auto& [name, saved] : m_saved->values) {
        if (saved.first)
            qputenv(name.constData(), saved.second);
        else
            qunsetenv(name.constData());
    }
}

QString TTestEnvironment::CommonAppData() const
{
    return m_dir.path() + QStringLiteral("/common");
}
QString TTestEnvironment::ProgramFiles() const
{
    return m_dir.path() + QStringLiteral("/programs");
}
QString TTestEnvironment::DataFolder() const
{
    return CommonAppData() + QStringLiteral("/Zun/Dravik");
}
QString TTestEnvironment::RegistryFile() const
{
    return m_dir.path() + QStringLiteral("/registry.ini");
}
QString TTestEnvironment::KeyFile() const
{
    return m_dir.path() + QStringLiteral("/config/Zun/Dravik/key");
}

void TTestEnvironment::WriteRegistry(const QString& iniText) const
{
    WriteFile(RegistryFile(), iniText.toUtf8());
}

bool TTestEnvironment::InstallDemoLink(const QString& demoLinkPath) const
{
    const QString install = ProgramFiles() + QStringLiteral("/DelPro Link SE");
    QDir().mkpath(install);
    // Linking fails when the name already exists, so a second call on the same object returns
    // false and leaves the registry file as it was.
    if (!QFile::link(demoLinkPath, install + QStringLiteral("/DelProLink.exe")))
        return false;
    // This replaces the whole registry file. A test that needs further keys must write them
    // afterwards, together with this section.
    WriteRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=") + install
                  + QStringLiteral("\n"));
    return true;
}

QString TTestEnvironment::WriteFile(const QString& relativeOrAbsolutePath, const QByteArray& bytes) const
{
    const QString path = QFileInfo(relativeOrAbsolutePath).isAbsolute()
        ? relativeOrAbsolutePath
        : m_dir.path() + QLatin1Char('/') + relativeOrAbsolutePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray TTestEnvironment::ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
