#pragma once

// Small free routines every part of the program uses: the message dialog, fixed-width text and
// numbers, compact dates and times, code lists whose items start with a number, file copying and
// numbered backup generations, whole text files, starting a program and waiting for it.
// Positions are 1-based where a routine speaks of positions.

#include "foundation/user_port.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <stdexcept>

class TSingleInstance;

// Errors of the conversions and file routines. what() is UTF-8; Message() gives the text.
class EDravikError : public std::runtime_error
{
public:
    explicit EDravikError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};
class EConvertError : public EDravikError
{
    using EDravikError::EDravikError;
};
class EFOpenError : public EDravikError
{
    using EDravikError::EDravikError;
};
class EFCreateError : public EDravikError
{
    using EDravikError::EDravikError;
};

// --- Message dialog ---------------------------------------------------------------------------
// The modal message box through the current user port. helpContext is 0 everywhere.
TMsgDlgBtn ShowMessageDialog(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0);

// --- Text and numbers ---------------------------------------------------------------------------
// The largest answer the program takes from a peer (the data service, the web API, a link
// program's answer file), in bytes: "MaxAnswerMB" (megabytes) of the registry key
// "Software\Zun\WebService" (machine-wide); kDefaultAnswerLimit when absent or not a positive number.
constexpr qint64 kDefaultAnswerLimit = qint64(64) * 1024 * 1024;
qint64 AnswerSizeLimit();

bool IsBlank(const QString& text);
QString TrimSpaces(const QString& text);
QString PadRight(const QString& text, int width);
QString PadLeftZeros(const QString& text, int width);
QString CutTo(const QString& text, int n);
QString RepeatChar(QChar ch, int n);
bool ConsistsOf(const QString& text, QChar ch);
void ReplaceFirst(QString& text, const QString& find, const QString& replacement);
void AppendWithSeparator(QString& text, const QString& addition, const QString& separatorWord);
QString DelimitedField(const QString& text, const QString& delimiter, int n);
QString TakeField(QString& text, int width);
QString LeadingNumberText(const QString& text);
int DigitsToInt(const QString& text); // raises EConvertError beyond 32 bits
bool SameString(const QString& a, const QString& b);
int LeadingCode(const QString& text);
int CodeOfItem(const QStringList& list, int index); // -1 for an index outside the list
int IndexOfCode(const QStringList& list, int code);
double RoundToDecimals(int decimals, double value);
// The nearest integer, halves away from zero (std::llround).
inline qint64 RoundToInteger(double value)
{
    return std::llround(value);
}

// --- Dates and times ----------------------------------------------------------------------------
// An invalid QDate is "no date"; an invalid QTime is "no time".
// Formats a date and time with a desktop-style format: yyyy, yy, m, mm, mmm, mmmm, d, dd, ddd, dddd,
// ddddd (short date), h, hh, n, nn (minutes), s, ss, z, zzz, quoted literals; "m" right after
// h/hh means minutes; "/" and ":" are the locale's date and time separators. No date is day 0
// (1899-12-30).
QString FormatDelphiDateTime(const QString& format, const QDate& date, const QTime& time = QTime(0, 0));
QString FormatDateOrZeros(const QString& format, const QDate& date);
QDate CompactToDate(const QString& text); // raises EConvertError
QDate TextToDate(const QString& text);    // raises EConvertError
QTime CompactToTime(const QString& text); // invalid QTime for texts of up to 4 characters; raises EConvertError
// The same, with an invalid QTime for a text that does not convert.
QTime CompactToTimeOrNone(const QString& text);
int ExpandYearMonth(int yymm);
QDate ShiftDate(const QString& kind, int n, const QDate& date);

// --- Files, programs and system ----------------------------------------------------------------
void CopyFileTo(const QString& source, const QString& destination,
                bool keepNewDate); // raises EFOpenError / EFCreateError
// Attribute mask bits of HasAttribute (Windows values).
enum TFileAttribute { faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faDirectory = 0x10, faArchive = 0x20 };
bool HasAttribute(const QString& fileName, int attributeMask);
// Keeps generations baseName.001 (newest) .. baseName.NNN of folder/baseName.extension. Errors of
// the final copy pass through; false only when the final move of the file failed.
bool RotateNumberedCopies(const QString& folder, const QString& baseName, const QString& extension,
                          bool copyInsteadOfMove, int generations);
bool SaveTextToFile(const QString& text, const QString& fileName);
QString LoadTextFile(const QString& fileName, const QString& separator);
// Raises EFOpenError / EFCreateError with the texts of CopyFileTo.
void ConvertFileToUtf8(const QString& source, const QString& destination);
// Starts the command line and waits in 100 ms slices, handling pending events between them; stops
// waiting (the program goes on) when keepWaiting is given and false. True when the program
// started. showWindow: 0 hidden, 1 normal. keepWaiting may be null. ended, when given, tells
// whether TProcessRunner::EndRunning ("Avbryt") ended the program.
bool RunAndWait(const QString& commandLine, int showWindow, const bool* keepWaiting = nullptr, bool* ended = nullptr);
// False when this process now holds the name (until it ends); true when another process holds it
// (that one has been asked to bring its window to the front).
bool AnotherInstanceRunning(const QString& name);
// The guard of the last AnotherInstanceRunning call, to connect its activationRequested signal;
// null before the first call.
TSingleInstance* SingleInstanceGuard();
QString GetSpecialFolder(int folderId);
bool IsOnline();
void DisableWindowGhosting();
