// libFuzzer target of the cow-recording answer reader: arbitrary bytes are written as the answer
// file "b86ca2.dat", read into cdsImpKk as the fetch dialog reads it, and counted per category.
// The reader's own message for a record it cannot read goes to the silent user port.

#include "register/milking_tables.h"
#include "services/zun_import.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static TTestMilking testMilking;
    const QString path = QDir(folder.path()).filePath(TZunImport::AnswerFileName());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort(); // the scratch folder must be writable
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    TZunImport import(testMilking);
    import.ReadAnswerFile(path);
    import.ImportCountLines(QDate(2024, 1, 31));
    return 0;
}
