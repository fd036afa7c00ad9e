#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

class TCursor;

// The send file "pcinvit.txt" that carries a test milking to the cow-recording service: fixed-width
// records behind a "111" header line. Numbers and codes are zero-filled on the left and cut at their
// width; the header's texts are blank-filled on the right.
namespace SendFile {

// What the "A811" record tells about the test milking (the header the farmer filled in).
struct THeader
{
    QString herdNumber;                 // association (2 digits) and herd number (6 digits)
    QDate testDate;                     // invalid: the date box was empty
    bool ordinary = true;               // "Ordinarie provning"; false: "Provning utan analys"
    bool previousMonthTestFree = false; // "Föregående månad = provningsfri"
    QString hfMonth1;                   // home consumption: the month boxes' texts ("01".."12" or empty)
    QString hfKg1;                      // and the kilogram boxes' texts as typed
    QString hfMonth2;
    QString hfKg2;
    int managementSystemCode = 90; // ManagementSystemCode()
};

// What a header box may hold, however its text arrives (typed, pasted, from a script or the
// settings file): only the digits 0-9, at most 2 in the association box, 6 in the herd box and 5 in
// a kilogram box, or nothing; a month box's text is empty or "01".."12". The window's boxes, the
// session's header values and the send-file builder all ask this.
enum class THeaderBox { ForNr, BesNr, HfMonth, HfKg };
bool AcceptableHeaderText(THeaderBox box, const QString& text);
// Why the builder refuses the header's home consumption (a month outside 01-12, kilograms that are
// not 1-5 digits), as the message to show; empty when the header can be written.
QString HeaderFault(const THeader& header);

// The code of the management system that delivered the milkings: Id × 10 + 20 for the known
// systems 1..6, otherwise 90; then SystemNo × 10 added (the settings' "Managementsystem" section).
int ManagementSystemCode(int id, int systemNo);

// A number or code zero-filled on the left to the width and cut at it (empty text gives zeros).
QString Digits(const QString& text, int width);
// A decimal value times the factor, rounded to a whole number (halves away from zero).
qint64 Scaled(double value, int factor);
// "yyyymmdd", or eight "0" when the date is missing.
QString CompactDate(const QDate& date);

QString HeaderLine(const QString& productName, const QString& productVersion);
QString A811Record(const THeader& header);

// One row of the milking list as the records need it; empty values are null in the list.
struct TSampleRow
{
    int cowId = 0;
    bool hasBarCode = false;
    qint64 barCode = 0;
    double averageYield = 0; // 0 when empty
    bool hasCode1 = false;
    int code1 = 0;
    QDate code1Date;
    int code2 = 0;   // 0 when empty
    QTime startTime; // invalid when empty
    QTime duration;
    double yield = 0;
};

// The sample row's "B" record; the cow field is "0000" for the tank samples' passes.
QString BRecord(const TSampleRow& row, bool writeCowId);
// The "B" record of the row's second code (Code2 > 0).
QString SecondCodeRecord(const TSampleRow& row);
// The "C" record of the sampled milking; sequence is the row's number within its cow.
QString CRecord(const TSampleRow& row, int sequence);
QString A818Record(const QString& herdNumber, const QDate& buildDate);

// The herd and individual numbers of a birth identity (country-herd-individual-check, "-"
// separated); false when the identity is blank or its parts are not digits (no record then).
bool SplitBirthId(const QString& idfodid, QString* herd, QString* individual);
// The check digit over the herd number (6) followed by the individual number (4).
int CheckDigit(const QString& tenDigits);
// The body-condition "B" record; empty when the birth identity gives no record.
QString BcsRecord(qint64 idlopnr, const QString& idfodid, const QDate& dahand, double kdhull);

// Every line of the file, header line first: "A811", the four passes over the milking list (cows,
// then the tank samples with code 44, 48 and 31), then "A818" and the body-condition records when
// there are any. list and bcs are cursors on the milking list and the body-condition scores; their
// order and filter are changed. buildDate goes into "A818".
QStringList BuildLines(TCursor& list, TCursor& bcs, const THeader& header, const QString& productName,
                       const QString& productVersion, const QDate& buildDate);

} // namespace SendFile
