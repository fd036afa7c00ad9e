// libFuzzer target of the path from a web API answer to the import tables: arbitrary bytes (UTF-8)
// are the body of a query's answer as the API proxy wraps it, read as the answer of each of the
// three queries and filled into the import tables. A body that is no JSON, or a record that is no
// JSON, raises EJsonError; a record that cannot be read is left out with a line in the fault list.
// Anything else (a crash, another exception) is a fault, and so is a record neither imported nor
// named in the fault list.
// With DRAVIK_FUZZ_REPLAY only FuzzWebAnswerInput is built, for the replay of kept inputs.

#include "register/import_tables.h"
#include "web_api/api_proxy_service.h"
#include "web_api/web_api_fetch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int FuzzWebAnswerInput(const QByteArray& data)
{
    TWebApiAnswer answer;
    try {
        answer.Read(CoApiProxyService::Answer(200, QString::fromUtf8(data)));
    } catch (const EJsonError&) {
        return 0;
    }
    TImportTableSet tables = TImportTableSet::Create();
    TWebApiFetchResult result;
    try {
        TWebApiFetch::FillTables(answer, answer, answer, QString(), false, tables, result);
    } catch (const EJsonError&) {
        return 0;
    }
    const qsizetype records = answer.Records().size();
    if (result.departures + result.dryOffs + result.milkings + result.faultLines.size() != 3 * records)
        std::abort(); // a record was lost without a word
    return 0;
}

#ifndef DRAVIK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzWebAnswerInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}
#endif
