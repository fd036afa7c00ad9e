// libFuzzer target of the SOAP answer reader: arbitrary bytes are read as the answer of an
// operation (ReadResult) and as a fault (ReadFault). An answer that is no result raises
// ESoapError; anything else (a crash, another exception, an exhausted stack) is a fault. A result
// that is read must be the same when the answer is read again.
// With DRAVIK_FUZZ_REPLAY only FuzzSoapAnswerInput is built, for the replay of kept inputs.

#include "services/soap_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int FuzzSoapAnswerInput(const QByteArray& data)
{
    static const QString ns = QStringLiteral("http://example.test/dorvoservice");
    QString fault;
    Soap::ReadFault(data, &fault);
    QString result;
    bool read = false;
    try {
        result = Soap::ReadResult(data, ns, QStringLiteral("GetBawebRet"), QStringLiteral("h"));
        read = true;
    } catch (const ESoapError&) {}
    if (read && Soap::ReadResult(data, ns, QStringLiteral("GetBawebRet"), QStringLiteral("h")) != result)
        std::abort(); // reading is not repeatable
    return 0;
}

#ifndef DRAVIK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSoapAnswerInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}
#endif
