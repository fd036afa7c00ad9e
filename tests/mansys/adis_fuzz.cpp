// libFuzzer target of the ADIS reader: arbitrary bytes are split into lines and imported as an
// answer is (scan, acceptance rules, every value line through its entity handler into the import
// tables).

#include "mansys/answer_import.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDDHandlerSet handlers;
    const QStringList lines = TAdis::SplitLines(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    handlers.Header().Reset();
    TImportTableSet tables = TImportTableSet::Create();
    TAnswerImport import(handlers, QDate(2024, 3, 15), {});
    import.Import(lines, tables);
    return 0;
}
