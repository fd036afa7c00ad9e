// libFuzzer target of the data-packet loader: arbitrary bytes are written as a packet file and
// loaded into a table without fields (the file's definitions) and into the milking list (its own).
// A packet that loads must save, load back and save again byte for byte the same.

#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "test_tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

bool TryLoad(TTable& table, const QString& path)
{
    try {
        DataPacket::Load(table, path);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Saves the loaded table, loads that into a fresh table of the same kind and saves it again.
void CheckRoundTrip(const TTable& loaded, const std::shared_ptr<TTable>& fresh, const QString& folder)
{
    const QString first = QDir(folder).filePath(u"first.xml"_s);
    const QString second = QDir(folder).filePath(u"second.xml"_s);
    DataPacket::Save(loaded, first);
    if (!TryLoad(*fresh, first))
        std::abort(); // a packet the loader wrote itself is refused
    DataPacket::Save(*fresh, second);
    if (ReadAll(first) != ReadAll(second))
        std::abort(); // saving is not stable
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"data.xml"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TTable bare(u"cdsData"_s);
    if (TryLoad(bare, path))
        CheckRoundTrip(bare, std::make_shared<TTable>(u"cdsData"_s), folder.path());
    const auto list = MakeMilkingList();
    if (TryLoad(*list, path))
        CheckRoundTrip(*list, MakeMilkingList(), folder.path());
    return 0;
}
