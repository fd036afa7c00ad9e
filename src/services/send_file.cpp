/*
 * Builds the send file as a list of text records with fixed-width fields, from the milking list
 * and the body-condition scores. BuildLines drives the work: it walks the list in four filtered
 * passes, ReadRow copies each row into a plain struct, and the record functions format that
 * without touching the cursors. Body-condition records are gathered aside and follow last under a
 * heading record of their own. HeaderFault checks some of the header's texts, but BuildLines does
 * not call it and formats the header as given.
 */
#include "services/send_file.h"

#include "dataset/cursor.h"
#include "dataset/filter_expression.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "register/milking_tables.h"

using namespace Qt::StringLiterals;

namespace SendFile {

namespace {

// The milking list in the order the file lists it.
const QString kPassOrder = u"LastId;MilkingUnit;Rack;Position;CowId"_s;
// The lowest CowId taken as a tank sample; cows end at 9999, the most that the four-digit id field
// holds.
constexpr int kTankSample1 = 10001;

QString Zeros(int n)
{
    return QString(n, u'0');
}

QString Number(qint64 value, int width)
{
    return Digits(QString::number(value), width);
}

// "hhmmss" and "mmss": the hours of a duration are not written.
QString TimeDigits(const QTime& time)
{
    return time.isValid() ? time.toString(u"HHmmss"_s) : Zeros(6);
}

// 00:07:35 gives "0735", and so does 01:07:35; an invalid time gives "0000".
QString DurationDigits(const QTime& duration)
{
    return duration.isValid() ? duration.toString(u"mmss"_s) : Zeros(4);
}

// The has-flags keep a null bar code or first code apart from a stored 0, since both leave 0 in
// the value itself.
TSampleRow ReadRow(const TCursor& list)
{
    TSampleRow row;
    row.cowId = static_cast<int>(list.Value(ListField::CowId).AsInteger());
    const TValue barCode = list.Value(ListField::BarCode);
    row.hasBarCode = !barCode.IsNull();
    row.barCode = barCode.IsNull() ? 0 : barCode.AsInteger();
    row.averageYield = list.Value(ListField::AverageYield).AsFloat();
    const TValue code1 = list.Value(ListField::Code1);
    row.hasCode1 = !code1.IsNull();
    row.code1 = code1.IsNull() ? 0 : static_cast<int>(code1.AsInteger());
    row.code1Date = list.Value(ListField::Code1Date).AsDate();
    row.code2 = static_cast<int>(list.Value(ListField::Code2).AsInteger());
    row.startTime = list.Value(ListField::StartTime).AsTime();
    row.duration = list.Value(ListField::Duration).AsTime();
    row.yield = list.Value(ListField::Yield).AsFloat();
    return row;
}

// The cow's body-condition record, when the scores hold one with a birth identity.
QString LookUpBcsRecord(TCursor& bcs, int cowId)
{
    // Searches by the cursor's current index, so BuildLines must first have set it to "idlopnr"
    // and taken the filter off.
    if (!bcs.FindKey({TValue::FromInteger(cowId)}))
        return {};
    const QString idfodid = bcs.Value(u"idfodid"_s).AsText();
    if (IsBlank(idfodid))
        return {};
    return BcsRecord(bcs.Value(u"idlopnr"_s).AsInteger(), idfodid, bcs.Value(u"dahand"_s).AsDate(),
                     bcs.Value(u"kdhull"_s).AsFloat());
}

} // namespace

// Takes only the characters 0 to 9, and an empty text passes for every box. A month needs both
// digits: "07" passes, "7" and "13" do not.
bool AcceptableHeaderText(THeaderBox box, const QString& text)
{
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    switch (box) {
    case THeaderBox::ForNr: return text.size() <= 2;
    case THeaderBox::BesNr: return text.size() <= 6;
    case THeaderBox::HfKg: return text.size() <= 5;
    case THeaderBox::HfMonth: return text.isEmpty() || (text.size() == 2 && text.toInt() >= 1 && text.toInt() <= 12);
    }
    return false;
}

// Gives the first fault found, months before kilograms, or an empty text when all four pass.
QString HeaderFault(const THeader& header)
{
    for (const QString& month : {header.hfMonth1, header.hfMonth2}) {
        if (!AcceptableHeaderText(THeaderBox::HfMonth, month))
            return u"Hemmaförbrukning månad måste vara 01-12, inte '%1'!"_s.arg(month);
    }
    for (const QString& kg : {header.hfKg1, header.hfKg2}) {
        if (!AcceptableHeaderText(THeaderBox::HfKg, kg))
            return u"Hemmaförbrukning kg måste vara 1-5 siffror, inte '%1'!"_s.arg(kg);
    }
    return {};
}

// Ids 1 to 6 start from 30 to 80, any other from 90, and each system number adds ten: id 3 with
// system 1 gives 50 + 10 = 60.
int ManagementSystemCode(int id, int systemNo)
{
    const int code = id >= 1 && id <= 6 ? id * 10 + 20 : 90;
    return code + systemNo * 10;
}

QString Digits(const QString& text, int width)
{
    return PadLeftZeros(text, width);
}

// Makes a number without decimal sign for the fields: 28.6 with factor 10 gives 286. The rounding
// matters, as 4.35 * 100 comes out just below 435 in binary and cutting it off would give 434.
qint64 Scaled(double value, int factor)
{
    return RoundToInteger(value * factor);
}

QString CompactDate(const QDate& date)
{
    return FormatDateOrZeros(u"yyyymmdd"_s, date);
}

QString HeaderLine(const QString& productName, const QString& productVersion)
{
    return u"111"_s + PadRight(productName, 20) + PadRight(productVersion, 10);
}

// The reader finds fields by position, so an unused one is still filled with zeros. The ordinary
// flag steers three places: the digit after the test date ("1" or "4") and the two J/N letters
// near the end.
QString A811Record(const THeader& h)
{
    const QString yesNo = h.ordinary ? u"J"_s : u"N"_s;
    return u"A811"_s + Digits(h.herdNumber, 8) + CompactDate(h.testDate) + (h.ordinary ? u"1"_s : u"4"_s) + u"9999"_s
        + u"0"_s + u"2"_s + u"0"_s + (h.previousMonthTestFree ? u"J"_s : u"N"_s) + u"2"_s + Digits(h.hfMonth1, 2)
        + Digits(h.hfKg1, 6) + Digits(h.hfMonth2, 2) + Digits(h.hfKg2, 6) + Number(h.managementSystemCode, 2) + u"P"_s
        + u"PS"_s + Zeros(6) + yesNo + yesNo + Zeros(6) + Zeros(6);
}

// writeCowId is false for tank samples, whose five-digit ids do not fit the four-digit field;
// zeros stand there instead.
QString BRecord(const TSampleRow& row, bool writeCowId)
{
    return u"B"_s + (writeCowId ? Number(row.cowId, 4) : Zeros(4)) + Zeros(4)
        + Digits(row.hasBarCode ? QString::number(row.barCode) : QString(), 15)
        + Number(Scaled(row.averageYield, 10), 3) + Zeros(3)
        + Digits(row.hasCode1 ? QString::number(row.code1) : QString(), 2) + CompactDate(row.code1Date) + u"1"_s
        + Zeros(6) + Zeros(6);
}

// Keeps the field widths of BRecord, so that code2 stands where code1 does there; the "1" after
// the date becomes "0".
QString SecondCodeRecord(const TSampleRow& row)
{
    return u"B"_s + Number(row.cowId, 4) + Zeros(4) + Zeros(15) + Zeros(3) + Zeros(3) + Number(row.code2, 2) + Zeros(8)
        + u"0"_s + Zeros(6) + Zeros(6);
}

// Cow 123, sequence 2, start 06:15:00, duration 7:35 and 23.4 kg give "C", "0123", "02", "061500",
// "0735", "2340".
QString CRecord(const TSampleRow& row, int sequence)
{
    // The field holds hundredths up to 99.99 kg; more is written as its largest value.
    const QString milk = row.yield >= 100 ? u"9999"_s : Number(Scaled(row.yield, 100), 4);
    return u"C"_s + Number(row.cowId, 4) + Number(sequence, 2) + TimeDigits(row.startTime)
        + DurationDigits(row.duration) + milk;
}

QString A818Record(const QString& herdNumber, const QDate& buildDate)
{
    return u"A818"_s + Digits(herdNumber, 8) + CompactDate(buildDate);
}

// Cuts by position: "XX-012345-0678" gives "012345" and "0678". The outputs may already be filled
// when the result is false.
bool SplitBirthId(const QString& idfodid, QString* herd, QString* individual)
{
    if (IsBlank(idfodid))
        return false;
    QString id = idfodid;
    // An id without the first dash is one character short: "XX012345-0678" gets a leading 0, which
    // puts both parts at the positions cut below.
    if (id.size() == 13 && id[1] != u'-')
        id.prepend(u'0');
    *herd = Digits(id.mid(3, 6), 6);
    *individual = Digits(id.mid(10, 4), 4);
    // A part that is no number names no animal; the service would refuse the whole record.
    const QString digits = *herd + *individual;
    for (const QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return true;
}

// Works from the right with weights 2, 1, 2 and so on: "0123450678" brings the sum from 5 to 37,
// so the digit is 3. The text must hold digits only, which SplitBirthId has made sure of.
int CheckDigit(const QString& tenDigits)
{
    int sum = 5;
    int weight = 2;
    for (qsizetype i = tenDigits.size() - 1; i >= 0; --i) {
        int product = tenDigits[i].digitValue() * weight;
        // Taking off 9 equals adding the product's two digits: 16 gives 7, as 1 + 6.
        if (product > 9)
            product -= 9;
        sum += product;
        weight = weight == 2 ? 1 : 2;
    }
    const int digit = 10 - sum % 10;
    // A sum ending in 0 gives 10 here, which would take two characters in the record.
    return digit == 10 ? 0 : digit;
}

// Empty when the birth identity cannot be split, and the caller then leaves the record out. A
// kdhull of 3.25 is written "325", 0.5 as "050".
QString BcsRecord(qint64 idlopnr, const QString& idfodid, const QDate& dahand, double kdhull)
{
    QString herd;
    QString individual;
    if (!SplitBirthId(idfodid, &herd, &individual))
        return {};
    return u"B"_s + herd + u"2"_s + individual + QString::number(CheckDigit(herd + individual)) + Number(idlopnr, 4)
        + CompactDate(dahand) + QString::number(Scaled(kdhull, 100)).rightJustified(3, u'0');
}

// Moves both cursors and leaves them unfiltered with the index orders set here; a filter the
// caller had on the list is gone afterwards.
QStringList BuildLines(TCursor& list, TCursor& bcs, const THeader& header, const QString& productName,
                       const QString& productVersion, const QDate& buildDate)
{
    QStringList lines{A811Record(header)};
    QStringList bcsLines;
    bcs.SetFiltered(false);
    bcs.SetIndexFieldNames(u"idlopnr"_s);

    // Cows first; then the tank samples of the three codes the service takes, each code in a pass
    // of its own. Other tank samples are not sent.
    const QString tank = u"CowId >= "_s + FilterLiteral::Of(kTankSample1);
    const QStringList passes = {u"CowId <= 9999"_s, tank + u" AND Code1 = 44"_s, tank + u" AND Code1 = 48"_s,
                                tank + u" AND Code1 = 31"_s};
    list.SetIndexFieldNames(kPassOrder);
    for (qsizetype pass = 0; pass < passes.size(); ++pass) {
        list.SetFilter(passes[pass]);
        list.SetFiltered(true);
        // Set anew for each pass, so that a tank sample ending one pass and starting the next does
        // not go on counting.
        int previousCow = -1;
        int sequence = 0;
        for (list.First(); !list.Eof(); list.Next()) {
            TUserPort::Current().ProcessEvents();
            const TSampleRow row = ReadRow(list);
            // Counts neighbouring rows of one cow: 12, 12, 15 are numbered 1, 2, 1. This rests on
            // the order set by kPassOrder.
            sequence = row.cowId == previousCow ? sequence + 1 : 1;
            previousCow = row.cowId;
            lines.append(BRecord(row, pass == 0));
            if (row.code2 > 0)
                lines.append(SecondCodeRecord(row));
            // A row without a start time still uses up its number, so a cow's C records may go 1,
            // 3.
            if (row.startTime.isValid())
                lines.append(CRecord(row, sequence));
            // Asked at the first row of a run only; otherwise a cow milked twice in a row would
            // get its score twice.
            if (sequence == 1) {
                const QString bcsLine = LookUpBcsRecord(bcs, row.cowId);
                if (!bcsLine.isEmpty())
                    bcsLines.append(bcsLine);
            }
        }
    }
    list.SetFiltered(false);
    list.SetFilter(QString());

    if (!bcsLines.isEmpty())
        lines += QStringList{A818Record(header.herdNumber, buildDate)} + bcsLines;
    // Put in front last, so the order is header line, A811, the B and C records, then A818 with
    // its scores, if there are any.
    lines.prepend(HeaderLine(productName, productVersion));
    return lines;
}

} // namespace SendFile
