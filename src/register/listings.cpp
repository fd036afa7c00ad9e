/*
 * Turns the scan list and the milking list into lines of fixed-width text columns, shown in the
 * text window or written to a file. Each listing starts with a header line whose column widths
 * match those of the rows below, so a width changed in one must be changed in the other. The scan
 * list is read directly in its own order, while the milking list is read through a cloned cursor,
 * one filter pass after the other. Saving builds the complete dump in memory first and then writes
 * it in one go.
 */
#include "register/listings.h"

#include "dataset/cursor.h"
#include "dataset/display_format.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "register/milking_tables.h"
#include "register/text_columns.h"

#include <QDir>

using namespace Qt::StringLiterals;
using TextColumns::Fixed;
using TextColumns::Left;
using TextColumns::Number;
using TextColumns::Right;

QStringList UsableSampleLines(const TScanList& scanList)
{
    QStringList lines;
    // "%-9s %-10s %-8s %-5s %-4s %-3s %6s %6s %4s" with the rack view's captions.
    lines.append(Left(u"Löpnr:"_s, 9) + u' ' + Left(u"Datum:"_s, 10) + u' ' + Left(u"Tid:"_s, 8) + u' '
                 + Left(u"Mjölkningsenhet:"_s, 5) + u' ' + Left(u"Kassett:"_s, 4) + u' ' + Left(u"Position:"_s, 3)
                 + u' ' + Right(u"Avkastning:"_s, 6) + u' ' + Right(u"Avk 24 tim:"_s, 6) + u' '
                 + Right(u"Status"_s, 4));
    // "%6s    %-10s %-8s %5u %4u %3u %6.2f %6.2f %4u"
    for (const TScanSample& s : scanList) {
        // The cow number is right-aligned in 6 characters and followed by 4 blanks, which equals
        // the header's 9 characters plus one blank, so the date starts at offset 10 in both.
        lines.append(Right(s.cowNumber, 6) + u"    "_s + Left(s.date, 10) + u' ' + Left(s.startTime, 8) + u' '
                     + Number(s.milkingUnit, 5) + u' ' + Number(s.rack, 4) + u' ' + Number(s.position, 3) + u' '
                     + Fixed(s.yield, 6, 2) + u' ' + Fixed(s.average, 6, 2) + u' ' + Number(s.incompleteMilkings, 4));
    }
    return lines;
}

// An empty scan list still opens the window, with the header line alone.
void ShowUsableSamples(const TScanList& scanList)
{
    TTextWindowContent content;
    content.caption = u"Användbara prov"_s;
    content.saveFileName = u"Användbara prov"_s;
    content.lines = UsableSampleLines(scanList);
    TUserPort::Current().ShowTextWindow(content);
}

namespace {

// One row of the dump: "%5s %-10s %-8s %-5s %5u %7u %8u %4.1f %7.1f %6u %9u %9u %10s %9u".
QString DumpLine(TCursor& c)
{
    const auto integer = [&c](const QString& name) { return c.Value(name).AsInteger(); };
    const auto real = [&c](const QString& name) { return c.Value(name).AsFloat(); };
    const auto text = [&c](const QString& name) { return c.Field(name).AsString(); };
    const TValue duration = c.Value(ListField::Duration);
    // A missing duration becomes five blanks, which keeps the later columns in place. Only minutes
    // and seconds are printed, so 7 min 5 s gives "07:05"; the empty date is just a filler, as the
    // format has no date part.
    const QString durationText = duration.IsNull()
        ? QString()
        : DisplayFormat::FormatDateTime(u"nn:ss"_s, QDate(), duration.AsTime());
    // Field order and widths follow the header built in ListDumpLines.
    return Right(TTestMilking::CowLabel(c.Value(ListField::CowId)), 5) + u' ' + Left(text(ListField::StartDate), 10)
        + u' ' + Left(text(ListField::StartTime), 8) + u' ' + Left(durationText, 5) + u' '
        + Number(integer(ListField::MilkingUnit), 5) + u' ' + Number(integer(ListField::Rack), 7) + u' '
        + Number(integer(ListField::Position), 8) + u' ' + Fixed(real(ListField::Yield), 4, 1) + u' '
        + Fixed(real(ListField::AverageYield), 7, 1) + u' ' + Number(integer(ListField::MilkingStatus), 6) + u' '
        + Number(integer(ListField::BarCode), 9) + u' ' + Number(integer(ListField::Code1), 9) + u' '
        + Right(text(ListField::Code1Date), 10) + u' ' + Number(integer(ListField::Code2), 9);
}

} // namespace

QStringList ListDumpLines(TTestMilking& testMilking)
{
    TCursor c;
    // Sorting, filtering and stepping happen on this clone, not on the list's main cursor.
    c.CloneCursor(testMilking.cdsData, true);
    c.SetIndexFieldNames(ListField::LastId);

    QStringList lines;
    // Captions are read at each dump because they can change: BuildMilkingList sets the
    // AverageYield label by the seven-day mode.
    const auto label = [&c](const QString& name) { return c.Table().FieldByName(name).DisplayLabel(); };
    // "%-5s %-10s %-8s %-5s %-5s %-7s %-8s %4s %7s %6s %9s %9s %10s %9s"
    lines.append(Left(label(ListField::CowId), 5) + u' ' + Left(label(ListField::StartDate), 10) + u' '
                 + Left(label(ListField::StartTime), 8) + u' ' + Left(label(ListField::Duration), 5) + u' '
                 + Left(label(ListField::MilkingUnit), 5) + u' ' + Left(label(ListField::Rack), 7) + u' '
                 + Left(label(ListField::Position), 8) + u' ' + Right(label(ListField::Yield), 4) + u' '
                 + Right(label(ListField::AverageYield), 7) + u' ' + Right(label(ListField::MilkingStatus), 6) + u' '
                 + Right(label(ListField::BarCode), 9) + u' ' + Right(label(ListField::Code1), 9) + u' '
                 + Right(label(ListField::Code1Date), 10) + u' ' + Right(label(ListField::Code2), 9));

    // Rows from the milkings first, then the rows typed in or added by the checks.
    for (const QString& filter :
         {u"StartDate <> NULL AND StartTime <> NULL"_s, u"StartDate = NULL AND StartTime = NULL"_s}) {
        // The LastId order applies within each pass: if rows 1 and 3 have a start and row 2 has
        // none, the dump reads 1, 3, 2.
        c.SetFilter(filter);
        c.SetFiltered(true);
        // The first pass leaves the cursor at its end, so each pass must start with First.
        for (c.First(); !c.Eof(); c.Next())
            lines.append(DumpLine(c));
    }
    return lines;
}

QString ListDumpFileName()
{
    return QDir::toNativeSeparators(QDir(TTestMilking::DataFolder()).filePath(u"data.txt"_s));
}

bool SaveListDump(TTestMilking& testMilking)
{
    TBusyCursor busy;
    const QStringList lines = ListDumpLines(testMilking);
    // The line break goes between lines only, so the file ends without one.
    return SaveTextToFile(lines.join(u"\r\n"_s), ListDumpFileName());
}
