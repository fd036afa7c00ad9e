// Subcommands on saved milking lists and tables: list-import, list-export, filter, summary.
#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "list_csv.h"
#include "register/milking_tables.h"
#include "tool.h"

#include <QFile>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Throws EDatabaseError like the dataset code, so that one catch in a subcommand covers an
// unreadable file as well as bad data.
QString ReadUtf8File(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(u"Cannot read \"%1\": %2"_s.arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Stands outside the unnamed namespace because build-list calls it too, for the typed rows. It
// adds to the rows already in the list and lets EDatabaseError through to the caller.
void AppendListRows(TTestMilking& milking, const QString& fileName)
{
    // Looked up once, so that the callback, which runs for the single values, compares numbers and
    // not names.
    const int lastId = milking.cdsData.FindField(ListField::LastId);
    const int cowId = milking.cdsData.FindField(ListField::CowId);
    const auto assign = [&](const TFieldRef& field, const TValue& value) {
        if (field.Index() == lastId && value.IsNull())
            return; // keeps NextLastId
        // A cow number goes through the list's own assignment instead of being stored directly; an
        // empty one falls through to ForceValue.
        if (field.Index() == cowId && !value.IsNull()) {
            TTestMilking::AssignTankSampleCowId(field.Cursor(), static_cast<int>(value.AsInteger()));
            return;
        }
        field.ForceValue(value);
    };
    Csv::Append(milking.cdsData, ReadUtf8File(fileName), assign);
}

namespace {

void PrintRaw(const TToolContext& ctx, const QString& text)
{
    ctx.out << text.toStdString();
}

// list-import ROWS.csv OUT.xml: a milking-list file from CSV rows of cdsData fields.
int ListImport(const TToolContext& ctx)
{
    if (ctx.args.size() != 2)
        return ctx.Usage(u"list-import ROWS.csv OUT.xml"_s);
    TTestMilking milking;
    try {
        // Saving comes after all rows are read, so an error in the CSV leaves OUT.xml unwritten.
        AppendListRows(milking, ctx.args[0]);
        milking.SaveMilkingListFile(ctx.args[1]);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    return ToolOk;
}

// list-export FILE.xml: the saved list as CSV, every field, rows in LastId order.
int ListExport(const TToolContext& ctx)
{
    if (ctx.args.size() != 1)
        return ctx.Usage(u"list-export FILE.xml"_s);
    TTestMilking milking;
    try {
        milking.LoadMilkingListFile(ctx.args[0]);
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    PrintRaw(ctx, Csv::Write(milking.cdsData));
    return ToolOk;
}

// filter FILE.xml EXPRESSION [--index FIELDS]: the rows of any saved table that pass the filter.
int Filter(const TToolContext& ctx)
{
    // Works on a copy, since the option and its value are cut out to leave the two positional
    // arguments.
    QStringList args = ctx.args;
    QString index;
    // The option may stand anywhere: "--index F LIST.xml EXPR" leaves "LIST.xml EXPR". A second
    // --index stays in the list and ends in the usage text.
    const qsizetype at = args.indexOf(u"--index"_s);
    if (at >= 0) {
        if (at + 1 >= args.size())
            return ctx.Usage(u"filter FILE.xml EXPRESSION [--index FIELDS]"_s);
        index = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 2)
        return ctx.Usage(u"filter FILE.xml EXPRESSION [--index FIELDS]"_s);
    try {
        auto table = std::make_shared<TTable>();
        DataPacket::Load(*table, args[0]);
        TCursor cursor(table);
        if (!index.isEmpty()) {
            // An index stored in the table under that name wins; otherwise the text is taken as
            // field names to sort by.
            if (table->FindIndex(index))
                cursor.SetIndexName(index);
            else
                cursor.SetIndexFieldNames(index);
        }
        cursor.SetFilter(args[1]);
        cursor.SetFiltered(true);
        // Counted after the filter is switched on, since the last line reports the rows that pass.
        const int rows = cursor.RecordCount();
        PrintRaw(ctx, Csv::Write(cursor));
        ctx.Print(u"%1 rows"_s.arg(rows));
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    return ToolOk;
}

// summary FILE.xml [--without-analysis]: the summary bar of a saved list, "label count" per line.
int Summary(const TToolContext& ctx)
{
    QStringList args = ctx.args;
    // removeAll accepts the flag before or after the file name, and repeated.
    const bool withoutAnalysis = args.removeAll(u"--without-analysis"_s) > 0;
    if (args.size() != 1)
        return ctx.Usage(u"summary FILE.xml [--without-analysis]"_s);
    TTestMilking milking;
    try {
        // Loading and counting share the try block, so an error from either is reported through
        // Fail.
        milking.LoadMilkingListFile(args[0]);
        for (const TSummaryCount& c : milking.SummaryCounts(withoutAnalysis).counts)
            ctx.Print(c.label + u' ' + QString::number(c.count));
    } catch (const EDatabaseError& e) {
        return ctx.Fail(e.Message());
    }
    return ToolOk;
}

// These objects exist for what their constructors do at program start; nothing here refers to them
// by name. The usage texts repeat those in the functions above and must be changed together with
// them.
const TToolRegistration kListImport({u"list-import"_s, u"list-import ROWS.csv OUT.xml"_s, ListImport});
const TToolRegistration kListExport({u"list-export"_s, u"list-export FILE.xml"_s, ListExport});
const TToolRegistration kFilter({u"filter"_s, u"filter FILE.xml EXPRESSION [--index FIELDS]"_s, Filter});
const TToolRegistration kSummary({u"summary"_s, u"summary FILE.xml [--without-analysis]"_s, Summary});

} // namespace
