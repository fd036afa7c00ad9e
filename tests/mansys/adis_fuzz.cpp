// libFuzzer target of the ADIS reader: arbitrary bytes are split into lines, scanned for the
// acceptance rules, and every definition and value line goes through the entity handlers.

#include "mansys/adis_scan.h"
#include "mansys/dd_handlers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TDDHandlerSet handlers;
    const QStringList lines = TAdis::SplitLines(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const TAdisScan scan = TAdisScan::Scan(lines);
    (void)scan.Accepted();

    handlers.ResetEntities();
    handlers.Header().Reset();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TDDHandelsItems* handler = handlers.ByEntityNumber(TAdis::EntityNumber(lines[i]));
        if (!handler)
            continue;
        switch (TAdis::LineCode(lines[i])) {
        case TAdisLineCode::DH:
        case TAdisLineCode::DN: handler->SetDefinition(lines[i], i, true); break;
        case TAdisLineCode::VH:
        case TAdisLineCode::VN:
            handler->NoteValueLine(i);
            if (handler->ReadValueLine(lines[i])) {
                for (int e = 0; e <= handler->HighestElementIndex(); ++e)
                    (void)handler->ImportValue(e);
            }
            break;
        default: break;
        }
    }
    return 0;
}
