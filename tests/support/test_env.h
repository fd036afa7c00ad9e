#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A temporary world for one test: common application data, program files, registry file,
// per-user configuration and the data folder ("<common>/Zun/Dravik", created), all under one
// temporary folder and pointed at by the environment. The previous environment comes back when
// the object goes.
class TTestEnvironment
{
public:
    explicit TTestEnvironment(bool createDataFolder = true);
    ~TTestEnvironment();

    QString Root() const { return m_dir.path(); }
    QString CommonAppData() const;
    QString ProgramFiles() const;
    QString DataFolder() const;
    QString RegistryFile() const;
    QString KeyFile() const;

    // Writes the registry stand-in file with the given INI text.
    void WriteRegistry(const QString& iniText) const;
    // Installs the demo link program (its path given) as the management system "DelPro Link SE":
    // linked into its program folder, which the registry stand-in names. False when the link failed.
    bool InstallDemoLink(const QString& demoLinkPath) const;
    // Writes a file (bytes as given) below the root or as an absolute path; returns its path.
    QString WriteFile(const QString& relativeOrAbsolutePath, const QByteArray& bytes) const;
    static QByteArray ReadFile(const QString& path);

private:
    QTemporaryDir m_dir;
    struct TSaved;
    std::unique_ptr<TSaved> m_saved;
};
