// libFuzzer target of the settings-file reader: arbitrary bytes are written as the settings file,
// every section and key it lists is read, and a write of a new key to the first section must read
// back and leave the list of sections as it was.

#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"Dravik.ini"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections) {
        if (!ini.SectionExists(section))
            std::abort(); // a listed section is not found
        for (const QString& key : ini.ReadSectionKeys(section)) {
            if (!ini.ValueExists(section, key))
                std::abort(); // a listed key is not found
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, 0);
            ini.ReadDate(section, key, QDate());
        }
    }
    if (sections.isEmpty())
        return 0;
    const QString value = u"Fuzz 1"_s;
    if (!ini.WriteString(sections.first(), u"FuzzKey"_s, value))
        return 0;
    if (ini.ReadString(sections.first(), u"FuzzKey"_s, QString()) != value)
        std::abort(); // the value written does not read back
    if (ini.ReadSections() != sections)
        std::abort(); // a new key changed the sections
    return 0;
}
