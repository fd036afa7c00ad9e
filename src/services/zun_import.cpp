/*
 * Builds the fixed-width request for a herd, takes an answer file that was fetched or picked by
 * the user, and reads it line by line into cdsImpKk, where the cows are counted per category.
 * Start drives the run: it settles on a path, calls ReadAnswerFile, which hands the lines to
 * ReadLine, and then has ImportCountLines count whatever rows are there. FetchFromService is not
 * called by Start itself; it suits the callback Start takes, which must leave the answer in the
 * folder Start looks in. m_dataFetched carries the outcome from the reading back to Start.
 */
#include "services/zun_import.h"

#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "register/reconciliation.h"
#include "services/zun_ws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A missing or unreadable calving or drying-off date.
const QDate kNoDate(1899, 12, 31);

// Positions from..to of a record, 1-based and inclusive; shorter where the line ends.
QString Field(const QString& line, int from, int to)
{
    // Field(line, 12, 15) becomes mid(11, 4). A start beyond the end of the line gives an empty
    // string, which ReadNumber refuses.
    return line.mid(from - 1, to - from + 1);
}

// A whole number, blanks around it allowed.
bool ReadNumber(const QString& text, int* value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar ch = trimmed[i];
        if (!(ch >= u'0' && ch <= u'9') && !(i == 0 && (ch == u'-' || ch == u'+')))
            return false;
    }
    // A lone sign gets through the loop and fails here, as does a number outside the int range
    // such as 3000000000. The value is then 0, while the earlier returns leave it untouched.
    bool ok = false;
    *value = trimmed.toInt(&ok);
    return ok;
}

// "yyyymmdd"; "00000000" is no date.
bool ReadDate(const QString& text, QDate* date)
{
    if (text.size() != 8)
        return false;
    // Without the digit check toInt would accept a sign, and "2024+1+2" would pass as 2 January
    // 2024.
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    *date = QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.right(2).toInt());
    return date->isValid();
}

QDate DateOrNoDate(const QString& text)
{
    QDate date;
    // Eight digits that are no calendar day, such as "20230230", also end as kNoDate.
    return ReadDate(text, &date) ? date : kNoDate;
}

// A code that may be blank: null then; false when it is neither blank nor a number.
bool ReadCode(const QString& text, TValue* value)
{
    if (IsBlank(text)) {
        *value = TValue();
        return true;
    }
    int number = 0;
    if (!ReadNumber(text, &number))
        return false;
    *value = TValue::FromInteger(number);
    return true;
}

// "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the empty piece is dropped and the
// carriage returns are cut, which leaves "a" and "b". Empty lines inside the file stay in the
// list, and ReadLine treats them as an unknown type.
QStringList SplitLines(const QByteArray& bytes)
{
    QStringList lines = TCodePage::ToUnicode(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

TZunImport::TZunImport(TTestMilking& testMilking)
    : m_testMilking(testMilking)
{}

QString TZunImport::RequestRecord(int forNr, int besNr, const QDate& today)
{
    const auto day = [](const QDate& date) { return date.toString(u"yyyyMMdd"_s); };
    const QString now = day(today);
    // The parts have no separators, so their widths carry the meaning: they add up to 133 while
    // forNr fits in two digits and besNr in six. 99 * 365 is 36135 days and ignores leap days, so
    // for 1 January 2024 the early date is 25 January 1925.
    return u"101"_s + PadLeftZeros(QString::number(forNr), 2) + PadLeftZeros(QString::number(besNr), 6) + u"2"_s
        + u"00"_s + QString(8, u'0') + u"113010"_s + u"1"_s + now + u"1"_s + day(today.addDays(-99 * 365)) + u"1"_s
        + now + u"1"_s + now + QString(9, u'0') + u"2"_s + day(today.addDays(-90)) + QString(42, u'0') + u"11111000"_s
        + u"2"_s;
}

bool TZunImport::ReadAnswerFile(const QString& path)
{
    TCursor& kk = m_testMilking.cdsImpKk;
    // An open edit is cancelled before the table is emptied. The flags are reset before the file
    // is opened, so a file that cannot be read leaves no cows and both flags false.
    kk.Cancel();
    kk.Table().EmptyTable();
    m_dataFetched = false;
    m_readingFailed = false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    // The cows' rows are found by IDBONR; "007" and "009" name a cow read before them.
    TCursor cows(kk.TablePtr());
    cows.SetIndexFieldNames(u"IDBONR"_s);
    for (const QString& line : SplitLines(bytes)) {
        bool known = false;
        const bool good = ReadLine(line, cows, &known);
        if (!known)
            continue;
        // The outcome is overwritten by each known record. As a bad one ends the loop, false with
        // m_readingFailed unset means that no known record was met.
        m_dataFetched = good;
        if (!good) {
            m_readingFailed = true;
            ShowMessageDialog(u"Fel vid inläsning av kokontrolldata!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK);
            break;
        }
    }
    kk.First();
    return m_dataFetched;
}

bool TZunImport::ReadLine(const QString& line, TCursor& cows, bool* known)
{
    int type = 0;
    // "012" reads as 12. A line without a number in its first three positions gets type 0 and is
    // passed over.
    if (!ReadNumber(line.left(3), &type))
        type = 0;
    *known = type == 12 || type == 10 || type == 7 || type == 9;
    int number = 0;
    int second = 0;
    QDate date;

    // The header's fields are only checked; their values are not kept.
    if (type == 12)
        return ReadNumber(Field(line, 4, 11), &number) && ReadNumber(Field(line, 16, 19), &second)
            && ReadDate(Field(line, 20, 27), &date);

    if (type == 10) {
        int cow = 0;
        int lactation = 0;
        TValue avkast;
        TValue divmas;
        TValue div2;
        // Everything that can refuse the record is read before Append, so a bad record leaves no
        // half-filled row. The dates below cannot refuse it, because DateOrNoDate replaces an
        // unreadable one.
        if (!ReadNumber(Field(line, 12, 15), &cow) || !ReadNumber(Field(line, 29, 30), &lactation)
            || !ReadCode(Field(line, 70, 71), &avkast) || !ReadCode(Field(line, 119, 120), &divmas)
            || !ReadCode(Field(line, 123, 124), &div2))
            return false;
        cows.Append();
        cows.Field(u"IDBONR"_s).SetInteger(cow);
        cows.Field(u"DASENKALV"_s).SetDate(DateOrNoDate(Field(line, 21, 28)));
        cows.Field(u"LAKTNR"_s).SetInteger(lactation);
        cows.Field(u"KDAVKAST"_s).SetValue(avkast);
        cows.Field(u"DASINDAT"_s).SetDate(DateOrNoDate(Field(line, 99, 106)));
        cows.Field(u"KDDIVMAS"_s).SetValue(divmas);
        cows.Field(u"KDDIV2"_s).SetValue(div2);
        cows.Field(u"KDUT"_s).SetBoolean(Field(line, 194, 194) == u"U"_s);
        cows.Post();
        return true;
    }
    if (type == 7) {
        if (!ReadNumber(Field(line, 13, 16), &number) || !ReadNumber(Field(line, 39, 39), &second))
            return false;
        // A cow that is not in the table is no error: the record has no effect and the reading
        // goes on.
        if (cows.FindKey({TValue::FromInteger(number)})) {
            cows.Edit();
            cows.Field(u"KDHKAT"_s).SetInteger(second);
            cows.Post();
        }
        return true;
    }
    if (type == 9) {
        // Unlike the dates of a "010" record, this date must be valid; "00000000" here stops the
        // whole reading.
        if (!ReadNumber(Field(line, 13, 16), &number) || !ReadDate(Field(line, 27, 34), &date))
            return false;
        if (cows.FindKey({TValue::FromInteger(number)})) {
            cows.Edit();
            cows.Field(u"DAUTG"_s).SetDate(date);
            cows.Post();
        }
        return true;
    }
    return true; // any other type is skipped
}

QStringList TZunImport::ImportCountLines(const QDate& testDate)
{
    static const QStringList labels = {
        u"Totalt antal djur: "_s,
        u"Antal nykalvade kvigor: "_s,
        u"Antal nykalvade kor: "_s,
        u"Antal övriga lakterande kor: "_s,
        u"Antal sinlagda kor: "_s,
        u"Antal sinlagda kor som saknar sindatum: "_s,
        u"Antal kor som inte får provmjölkas: "_s,
        u"Antal amkor: "_s,
    };
    // The filter is set on a second cursor over the same table, not on cdsImpKk itself.
    TCursor kk(m_testMilking.cdsImpKk.TablePtr());
    QStringList lines;
    for (int category = 1; category <= 8; ++category) {
        kk.SetFilter(CategoryFilter(category, testDate));
        kk.SetFiltered(true);
        // Category 1 takes labels[0], so the labels must stay in the order of the category numbers
        // that CategoryFilter takes.
        lines.append(labels[category - 1] + QString::number(kk.RecordCount()));
    }
    return lines;
}

bool TZunImport::Start(int method, const QString& dataFolder, const std::function<bool()>& fetchFromService,
                       const QDate& testDate)
{
    m_dataFetched = false;
    m_countLines.clear();
    const QString answerInFolder = QDir::toNativeSeparators(QDir(dataFolder).filePath(AnswerFileName()));
    QString path;
    if (method == MethodDirect) {
        // A call that failed has shown why; "no data" would misname a communication error.
        if (fetchFromService && !fetchFromService())
            return false;
        // Without a callback the path stays empty, and the user is told below that there is no
        // data.
        if (fetchFromService)
            path = answerInFolder;
    } else if (method == MethodChoosePath) {
        const QString chosen = TUserPort::Current().ChooseOpenFile(
            QString(), answerInFolder, u"Hämtningsfil (%1);;Alla filer (*.*)"_s.arg(AnswerFileName()));
        // A cancelled choice leaves the path empty. A chosen file that does not exist gives two
        // messages, this one and the one about missing data.
        if (!chosen.isEmpty() && QFileInfo(chosen).isFile())
            path = chosen;
        else if (!chosen.isEmpty())
            ShowMessageDialog(u"Hittar inte filen:\r"_s + chosen, TMsgDlgType::Information, TMsgDlgBtn::OK);
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMessageDialog(u"Det finns ingen data att hämta!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    ReadAnswerFile(path);
    // The counts are made even when the reading stopped halfway; they then cover the cows read
    // before the bad record.
    m_countLines = ImportCountLines(testDate);
    return m_dataFetched;
}

int TZunImport::StoredMethod(const QString& settingsFile)
{
    return TIniFile(settingsFile).ReadInteger(u"Import"_s, u"Metod"_s, MethodDirect);
}

bool TZunImport::StoreMethod(const QString& settingsFile, int method)
{
    return TIniFile(settingsFile).WriteInteger(u"Import"_s, u"Metod"_s, method);
}

bool TZunImport::FetchFromService(const TGlobals& globals, const QDate& today, const TServiceDialog& dialog)
{
    // The settings and the connection are checked before the panel is shown, so the messages of
    // that check do not compete with it.
    if (!TZunWS::ReadyToCall(globals.URL, globals.UserId, globals.Password, globals.FetchFunction, dialog))
        return false;
    if (dialog.showPanel)
        dialog.showPanel();
    // The panel is hidden on every way out, exceptions included. FetchFile gets the same callback
    // for use before its messages, so hidePanel must bear being called more than once.
    const auto hide = qScopeGuard([&dialog] {
        if (dialog.hidePanel)
            dialog.hidePanel();
    });
    TZunWS ws(globals.BesNr);
    ws.FetchMethod = globals.FetchMethod;
    // The receipt is asked for but not shown: showReceipt is false and getReceipt is true.
    return ws.FetchFile(globals.URL, globals.UserId, globals.Password, RequestFileName(), AnswerFileName(),
                        globals.DataFolder(), RequestRecord(globals.ForNr, globals.BesNr, today) + u"\r\n"_s,
                        globals.FetchFunction, dialog.hidePanel, false, true);
}
