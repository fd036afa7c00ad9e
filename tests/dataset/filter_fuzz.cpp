// libFuzzer target of the filter-expression parser: arbitrary bytes (UTF-8 text) are compiled as
// a filter on a milking list with two rows and, when they compile, evaluated on every row.
// Malformed expressions raise EFilterError; anything else (a crash, another exception) is a fault.
// With DRAVIK_FUZZ_REPLAY only FuzzFilterInput is built, for the replay of kept inputs.

#include "dataset/database_error.h"
#include "dataset/filter_expression.h"
#include "test_tables.h"

#include <cstddef>
#include <cstdint>

namespace {

std::shared_ptr<TTable> MakeTable()
{
    auto table = MakeMilkingList();
    TCursor cursor(table);
    AddRow(cursor,
           {{u"CowId"_s, Int(12)},
            {u"StartDate"_s, Day(2024, 3, 15)},
            {u"StartTime"_s, Clock(6, 30)},
            {u"MilkingUnit"_s, Num(1)},
            {u"Position"_s, Int(3)},
            {u"Yield"_s, Num(12.5)},
            {u"Notes"_s, Txt(u"O'Brien"_s)},
            {u"LastId"_s, Int(1)},
            {u"Empty"_s, Flag(false)}});
    AddRow(cursor, {{u"CowId"_s, Int(3)}, {u"LastId"_s, Int(2)}, {u"Empty"_s, Flag(true)}});
    return table;
}

} // namespace

int FuzzFilterInput(const QByteArray& data)
{
    static const std::shared_ptr<TTable> table = MakeTable();
    const QString text = QString::fromUtf8(data);
    std::shared_ptr<const TFilterExpression> expression;
    try {
        expression = TFilterExpression::Compile(text, *table);
    } catch (const EFilterError&) {
        return 0;
    }
    TCursor cursor(table);
    for (cursor.First(); !cursor.Eof(); cursor.Next())
        expression->Matches(cursor.Record());
    return 0;
}

#ifndef DRAVIK_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzFilterInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}
#endif
