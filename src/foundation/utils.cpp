#include "foundation/utils.h"

#include "platform/code_page.h"
#include "platform/day_count.h"
#include "platform/folders.h"
#include "platform/locale_formats.h"
#include "platform/process_runner.h"
#include "platform/reachability.h"
#include "platform/registry.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Message texts of the conversion errors. The invalid-integer text carries the words
// "integer value" on purpose: a date whose year is not a number reports this text with those
// words replaced by "date".
QString InvalidIntegerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString InvalidDateMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

QString InvalidTimeMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid time").arg(text);
}

// Trimming as the desktop runtime does it: every character up to and including the blank
// (control characters too) goes from both ends.
bool IsTrimmable(QChar ch)
{
    return ch.unicode() <= 0x20;
}

QString TrimControl(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsTrimmable(text[first]))
        ++first;
    while (last > first && IsTrimmable(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// A whole text as a 32-bit integer (optional sign, decimal digits, surrounding blanks allowed).
bool ToInt32(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

QString NativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// --- FormatDelphiDateTime helpers ---

QString Number(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

const QLocale& NamesLocale()
{
    // Month and day names are Swedish, like every other text of the program.
    static const QLocale locale(QLocale::Swedish, QLocale::Sweden);
    return locale;
}

} // namespace

// --- Message dialog -------------------------------------------------------------------------------

TMsgDlgBtn ShowMessageDialog(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext)
{
    Q_UNUSED(helpContext);
    return TUserPort::Current().ShowMessage(text, kind, buttons);
}

// --- Text and numbers -----------------------------------------------------------------------------

bool IsBlank(const QString& text)
{
    for (QChar ch : text) {
        if (!IsTrimmable(ch))
            return false;
    }
    return true;
}

QString TrimSpaces(const QString& text)
{
    const QChar blank = QLatin1Char(' ');
    qsizetype last = text.size();
    while (last > 0 && text[last - 1] == blank)
        --last;
    qsizetype first = 0;
    while (first < last && text[first] == blank)
        ++first;
    return text.mid(first, last - first);
}

QString PadRight(const QString& text, int width)
{
    if (width <= 0)
        return {};
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString PadLeftZeros(const QString& text, int width)
{
    if (width <= 0)
        return {};
    return text.left(width).rightJustified(width, QLatin1Char('0'));
}

QString CutTo(const QString& text, int n)
{
    if (text.size() <= n)
        return text;
    return text.left(qMax(n, 0));
}

QString RepeatChar(QChar ch, int n)
{
    return n > 0 ? QString(n, ch) : QString();
}

bool ConsistsOf(const QString& text, QChar ch)
{
    for (QChar c : text) {
        if (c != ch)
            return false;
    }
    return true;
}

void ReplaceFirst(QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return;
    const qsizetype at = text.indexOf(find);
    if (at >= 0)
        text.replace(at, find.size(), replacement);
}

void AppendWithSeparator(QString& text, const QString& addition, const QString& separatorWord)
{
    if (!text.isEmpty())
        text += QLatin1Char(' ') + separatorWord + QLatin1Char(' ');
    text += addition;
}

QString DelimitedField(const QString& text, const QString& delimiter, int n)
{
    if (n <= 0)
        return {};
    if (delimiter.isEmpty())
        return n == 1 ? text : QString();
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = text.indexOf(delimiter, start);
        if (at < 0)
            return {};
        start = at + delimiter.size();
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString TakeField(QString& text, int width)
{
    if (IsBlank(text) || text.size() < width || width <= 0)
        return {};
    const QString field = TrimControl(text.left(width));
    text.remove(0, width);
    return field;
}

QString LeadingNumberText(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && (IsAsciiDigit(text[n]) || text[n] == QLatin1Char('-')))
        ++n;
    return text.left(n);
}

int DigitsToInt(const QString& text)
{
    if (IsBlank(text))
        return -1;
    qint64 value = 0;
    for (QChar ch : text) {
        if (!IsAsciiDigit(ch))
            return -1;
        value = value * 10 + (ch.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            throw EConvertError(InvalidIntegerMessage(text));
    }
    return static_cast<int>(value);
}

bool SameString(const QString& a, const QString& b)
{
    return a == b;
}

int LeadingCode(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString code = TrimControl(blank < 0 ? text : text.left(blank));
    int value = -1;
    if (code.isEmpty() || !ToInt32(code, &value))
        return -1;
    return value;
}

int CodeOfItem(const QStringList& list, int index)
{
    // An index past the end is no item either; it gives -1 like a negative one.
    if (index < 0 || index >= list.size())
        return -1;
    return LeadingCode(list[index]);
}

int IndexOfCode(const QStringList& list, int code)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (LeadingCode(list[i]) == code)
            return static_cast<int>(i);
    }
    return -1;
}

double RoundToDecimals(int decimals, double value)
{
    // The value is counted in steps of 10 to the power -n (a double, as 0.1 is) and rounded under
    // the default rounding mode, a half to the even neighbour. Dividing by the step, not
    // multiplying by 10^n, keeps 10.35 (just below the half in binary) at 10.3. The whole number
    // of steps is then scaled back by the exact power of ten, which gives the double nearest to
    // it (101 steps of 0.1 are 10.1, where 101 * 0.1 would be 10.100000000000001).
    const double steps = std::nearbyint(value / std::pow(10.0, -decimals));
    return decimals >= 0 ? steps / std::pow(10.0, decimals) : steps * std::pow(10.0, -decimals);
}

// --- Dates and times ------------------------------------------------------------------------------

QString FormatDelphiDateTime(const QString& format, const QDate& date, const QTime& time)
{
    // No date is day 0 of the day count, as in the desktop runtime.
    const QDate d = date.isValid() ? date : DayCount::Epoch();
    const QTime t = time.isValid() ? time : QTime(0, 0);
    const TLocaleFormatSettings& locale = TLocaleFormats::Current();

    QString out;
    QChar lastToken;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar starter = format[i];
        // Quoted literal: up to the matching quote.
        if (starter == QLatin1Char('\'') || starter == QLatin1Char('"')) {
            const qsizetype close = format.indexOf(starter, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        QChar token = starter.toUpper();
        if (token.isLetter() && token.unicode() < 0x80) {
            // "m" right after an hour stands for minutes.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        qsizetype count = 1;
        while (i + count < format.size() && format[i + count].toUpper() == starter.toUpper())
            ++count;

        switch (token.unicode()) {
        case u'Y': out += count <= 2 ? Number(d.year() % 100, 2) : Number(d.year(), 4); break;
        case u'M':
            if (count == 1)
                out += QString::number(d.month());
            else if (count == 2)
                out += Number(d.month(), 2);
            else if (count == 3)
                out += NamesLocale().monthName(d.month(), QLocale::ShortFormat);
            else
                out += NamesLocale().monthName(d.month(), QLocale::LongFormat);
            break;
        case u'D':
            if (count == 1)
                out += QString::number(d.day());
            else if (count == 2)
                out += Number(d.day(), 2);
            else if (count == 3)
                out += NamesLocale().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += NamesLocale().dayName(d.dayOfWeek(), QLocale::LongFormat);
            else
                out += TLocaleFormats::FormatDate(d);
            break;
        case u'H': out += count == 1 ? QString::number(t.hour()) : Number(t.hour(), 2); break;
        case u'N': out += count == 1 ? QString::number(t.minute()) : Number(t.minute(), 2); break;
        case u'S': out += count == 1 ? QString::number(t.second()) : Number(t.second(), 2); break;
        case u'Z': out += count == 1 ? QString::number(t.msec()) : Number(t.msec(), 3); break;
        case u'/': out += QString(count, locale.dateSeparator); break;
        case u':': out += QString(count, locale.timeSeparator); break;
        default: out += format.mid(i, count); break;
        }
        // Runs longer than a specifier knows (for example "hhh") are taken whole, as the
        // longest form of that specifier.
        i += count;
    }
    return out;
}

QString FormatDateOrZeros(const QString& format, const QDate& date)
{
    if (DayCount::FromDate(date) > 0)
        return FormatDelphiDateTime(format, date);
    return RepeatChar(QLatin1Char('0'), static_cast<int>(format.size()));
}

QDate CompactToDate(const QString& text)
{
    if (text.size() < 6 || text.contains(QLatin1Char('-')))
        return TextToDate(text);
    // yymmdd or yyyymmdd: the last four characters are month and day.
    const qsizetype yearLength = text.size() - 4;
    const QString dashed = text.left(yearLength) + QLatin1Char('-') + text.mid(yearLength, 2) + QLatin1Char('-')
        + text.right(2);
    return TextToDate(dashed);
}

QDate TextToDate(const QString& text)
{
    QString converted = text;
    if (text.size() > 7 && text.contains(QLatin1Char('-'))) {
        const QString yearText = DelimitedField(text, QStringLiteral("-"), 1);
        int year = 0;
        if (!ToInt32(yearText, &year)) {
            QString message = InvalidIntegerMessage(yearText);
            const QString words = QStringLiteral("integer value");
            const qsizetype at = message.indexOf(words, 0, Qt::CaseInsensitive);
            if (at >= 0)
                message.replace(at, words.size(), QStringLiteral("date"));
            throw EConvertError(message);
        }
        // Two-digit years: below 50 this century, 50-99 the last one.
        if (year >= 0 && year < 50)
            year += 2000;
        else if (year >= 50 && year <= 99)
            year += 1900;
        converted = QString::number(year) + QLatin1Char('-') + DelimitedField(text, QStringLiteral("-"), 2)
            + QLatin1Char('-') + DelimitedField(text, QStringLiteral("-"), 3);
    }
    const QDate date = TLocaleFormats::ParseDate(converted);
    if (!date.isValid())
        throw EConvertError(InvalidDateMessage(converted));
    return date;
}

QTime CompactToTime(const QString& text)
{
    QString joined;
    if (text.size() <= 4)
        return {};
    if (text.size() == 5) // hmmss
        joined = text.left(1) + QLatin1Char(':') + text.mid(1, 2) + QLatin1Char(':') + text.mid(3, 2);
    else // hhmmss, anything after the seconds is ignored
        joined = text.left(2) + QLatin1Char(':') + text.mid(2, 2) + QLatin1Char(':') + text.mid(4, 2);
    const QTime time = TLocaleFormats::ParseTime(joined);
    if (!time.isValid())
        throw EConvertError(InvalidTimeMessage(joined));
    return time;
}

QTime CompactToTimeOrNone(const QString& text)
{
    try {
        return CompactToTime(text);
    } catch (const EConvertError&) {
        return {};
    }
}

int ExpandYearMonth(int yymm)
{
    if (yymm == 0)
        return 0;
    int year = yymm / 100;
    if (year < 50)
        year += 2000;
    else if (year <= 99)
        year += 1900;
    return year * 100 + yymm % 100;
}

QDate ShiftDate(const QString& kind, int n, const QDate& date)
{
    if (!date.isValid())
        return date;
    QDate shifted;
    if (kind == QLatin1String("d"))
        shifted = date.addDays(n);
    else if (kind == QLatin1String("m"))
        shifted = date.addMonths(n); // keeps the day, clipped to the month's last day
    else if (kind == QLatin1String("y"))
        shifted = date.addYears(n);
    else
        return date;
    // The date range of the day count is the years 1 to 9999; outside it the shift fails.
    if (!shifted.isValid() || shifted.year() < 1 || shifted.year() > 9999)
        return date;
    return shifted;
}

// --- Files, programs and system -------------------------------------------------------------------

void CopyFileTo(const QString& source, const QString& destination, bool keepNewDate)
{
    QString target = QFileInfo(destination).absoluteFilePath();
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(QFileInfo(source).fileName());
    target = NativePath(target);

    const QFileInfo sourceInfo(source);
    const QDateTime modified = sourceInfo.lastModified();

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(source));

    // Copying a file onto itself would empty it before it is read (on Windows the open source
    // refuses writers and the create fails the same way).
    const QString canonicalSource = sourceInfo.canonicalFilePath();
    if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(target).canonicalFilePath())
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(target));

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(target));

    constexpr qint64 blockSize = 8192;
    QByteArray block(blockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), blockSize);
        const bool writeFailed = read > 0 && out.write(block.constData(), read) != read;
        if (read < 0 || writeFailed) {
            // A half-written copy must not pass for the whole file.
            out.remove();
            if (read < 0)
                throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(source));
            throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(target));
        }
        if (read < blockSize)
            break;
    }
    if (!out.flush()) {
        out.remove();
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(target));
    }
    if (!keepNewDate && modified.isValid())
        out.setFileTime(modified, QFileDevice::FileModificationTime);
}

bool HasAttribute(const QString& fileName, int attributeMask)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    // This platform has no archive or system bits; read-only means the owner may not write and
    // hidden means a dot file.
    int attributes = 0;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attributes |= faReadOnly;
    if (info.isHidden())
        attributes |= faHidden;
    if (info.isDir())
        attributes |= faDirectory;
    return (attributes & attributeMask) != 0;
}

bool RotateNumberedCopies(const QString& folder, const QString& baseName, const QString& extension,
                          bool copyInsteadOfMove, int generations)
{
    const QDir dir(folder);
    const auto generation = [&](int g) { return NativePath(dir.filePath(baseName + QLatin1Char('.') + Number(g, 3))); };

    QFile::remove(generation(generations)); // a failure leaves the oldest copy; the renames then skip it
    for (int g = generations - 1; g >= 1; --g) {
        if (QFile::exists(generation(g)))
            QFile::rename(generation(g), generation(g + 1)); // a failed rename is skipped
    }
    const QString current = NativePath(dir.filePath(baseName + QLatin1Char('.') + extension));
    if (QFile::exists(current)) {
        if (copyInsteadOfMove)
            CopyFileTo(current, generation(1), false);
        else if (!QFile::rename(current, generation(1)))
            return false;
    }
    return true;
}

bool SaveTextToFile(const QString& text, const QString& fileName)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = TCodePage::FromUnicode(text) + QByteArrayLiteral("\r\n");
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

namespace {

QString DecodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian)
{
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0));
    }
    return text;
}

// Lines end at LF, VT, FF, CR, U+2028 or U+2029; CR LF is one break; a last line without a break
// still counts.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029) {
            lines.append(text.mid(start, i - start));
            if (c == 0x0D && i + 1 < text.size() && text[i + 1].unicode() == 0x0A)
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString LoadTextFile(const QString& fileName, const QString& separator)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return {};

    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = DecodeUtf16(bytes, 2, false);
    else if (bytes.startsWith("\xFE\xFF"))
        text = DecodeUtf16(bytes, 2, true);
    else
        text = TCodePage::ToUnicode(bytes);

    QString result;
    for (const QString& line : SplitLines(text))
        result += line + separator;
    return result;
}

void ConvertFileToUtf8(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(source));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(source));

    QByteArray utf8;
    for (const QString& line : SplitLines(TCodePage::ToUnicode(bytes)))
        utf8 += line.toUtf8() + QByteArrayLiteral("\r\n");

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(utf8) != utf8.size() || !out.commit())
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(destination));
}

bool RunAndWait(const QString& commandLine, int showWindow, const bool* keepWaiting, bool* ended)
{
    // The command line goes to the process runner whole: there is no fixed-size buffer to
    // overflow, and cutting a long line would start a different command.
    return TProcessRunner::RunAndWait(commandLine, showWindow, keepWaiting, ended);
}

namespace {

struct TInstanceGuards
{
    QHash<QString, QPointer<TSingleInstance>> byName;
    QPointer<TSingleInstance> last;
};

TInstanceGuards& InstanceGuards()
{
    static TInstanceGuards guards;
    return guards;
}

} // namespace

bool AnotherInstanceRunning(const QString& name)
{
    TInstanceGuards& guards = InstanceGuards();
    QPointer<TSingleInstance>& guard = guards.byName[name];
    if (!guard) {
        // Held until the process ends: as the application object's child it goes with it.
        guard = new TSingleInstance(name, QCoreApplication::instance());
    }
    guards.last = guard;
    return guard->AnotherInstanceRunning();
}

TSingleInstance* SingleInstanceGuard()
{
    return InstanceGuards().last.data();
}

QString GetSpecialFolder(int folderId)
{
    return TFolders::SpecialFolder(folderId);
}

bool IsOnline()
{
    return TReachability::IsOnline();
}

void DisableWindowGhosting()
{
    // Window ghosting is a Windows feature; nothing to turn off here.
}

qint64 AnswerSizeLimit()
{
    QString text;
    bool ok = false;
    int megabytes = 0;
    if (TRegistry::ReadString(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("Software\\Zun\\WebService"),
                              QStringLiteral("MaxAnswerMB"), &text))
        megabytes = text.trimmed().toInt(&ok);
    return ok && megabytes > 0 ? qint64(megabytes) * 1024 * 1024 : kDefaultAnswerLimit;
}
