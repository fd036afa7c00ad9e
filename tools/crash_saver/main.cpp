// dravik-crash-saver: the saving side and the checking side of scripts/crash-test, on the
// program's own load and save functions in the data folder (DRAVIK_COMMON_APPDATA).
//
//   dravik-crash-saver save    prints "start data=D bcs=B ini=I" (the versions it found), then for
//                              k = 1 + the highest of them, k + 1, ...: prints "saving k" and
//                              saves version k of "data.xml", "bcsdata.xml" and "Dravik.ini",
//                              until it is killed.
//   dravik-crash-saver check LOG
//                              starts as the program does (settings, list, scores) and checks
//                              that each file is whole and is its previous version or the one
//                              the saver was writing (from the saver's output LOG). Prints one
//                              line per damaged file; the exit code is their number.
//
// Version k of each file is recognisable in every row and key, so that a file made of two
// versions, or one with rows missing, does not pass: the list has ListRows(k) rows with LastId
// and CowId 1, 2, ... and the note "k:row"; the scores have ScoreRows(k) rows with IDLOPNR 1, 2,
// ... and the text "k:row"; the settings hold k in "BesNr", "HfKg1" and "HfKg2", and 1 + k % 99
// in "ForNr".

#include "app/globals.h"
#include "app/user_port.h"
#include "register/test_milking.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

constexpr int kAbsent = 0; // the version of a missing file
constexpr int kDamaged = -1;

int ListRows(int k)
{
    return 400 + k % 37;
}
int ScoreRows(int k)
{
    return 100 + k % 11;
}
QString RowNote(int k, int row)
{
    return QString::number(k) + QLatin1Char(':') + QString::number(row);
}

// Counts the messages the load functions show (a damaged file is reported with one) and prints
// them.
class TCountingPort final : public TQuietUserPort
{
public:
    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType, TMsgDlgButtons) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return TMsgDlgBtn::OK;
    }

    int messages = 0;
};

// The version the rows of a cursor hold: every row i (1-based, in order) carries "k:i" in the
// text field; anything else is damaged.
int RowsVersion(TCursor& cursor, const QString& textField, int (*rowCount)(int))
{
    if (cursor.RecordCount() == 0)
        return kAbsent;
    cursor.First();
    const int k = cursor.Value(textField).AsText().section(QLatin1Char(':'), 0, 0).toInt();
    if (k <= 0 || cursor.RecordCount() != rowCount(k))
        return kDamaged;
    for (int row = 1; !cursor.Eof(); ++row, cursor.Next()) {
        if (cursor.Value(textField).AsText() != RowNote(k, row))
            return kDamaged;
    }
    return k;
}

int SettingsVersion(const TGlobals& g)
{
    if (!QFile::exists(g.SettingsFileName()) || g.BesNr == 0)
        return kAbsent;
    const QString k = QString::number(g.BesNr);
    const bool whole = g.HfKg1 == k && g.HfKg2 == k && g.ForNr == 1 + g.BesNr % 99;
    return whole ? g.BesNr : kDamaged;
}

struct TVersions
{
    int data = kAbsent;
    int bcs = kAbsent;
    int ini = kAbsent;
};

// Starts as the program does: the settings object, then the list and, when it has rows, the
// scores.
TVersions LoadVersions(TGlobals& globals, TTestMilking& milking)
{
    TVersions v;
    if (!globals.Create())
        return {kDamaged, kDamaged, kDamaged};
    v.ini = SettingsVersion(globals);
    if (milking.LoadMilkingList()) {
        milking.cdsData.SetIndexFieldNames(QStringLiteral("LastId"));
        v.data = RowsVersion(milking.cdsData, QStringLiteral("Notes"), ListRows);
        milking.LoadBcsData();
    } else if (QFile::exists(TTestMilking::MilkingListFileName())) {
        v.data = kDamaged; // a file without rows: the saver never writes one
    }
    if (QFile::exists(TTestMilking::BcsDataFileName()) && milking.cdsImpHull.RecordCount() == 0)
        milking.LoadBcsData(); // the scores are checked even when the list was damaged
    v.bcs = RowsVersion(milking.cdsImpHull, QStringLiteral("FELTEXT"), ScoreRows);
    return v;
}

void SetVersion(int k, TGlobals& globals, TTestMilking& milking)
{
    milking.cdsData.Table().EmptyTable();
    for (int row = 1; row <= ListRows(k); ++row) {
        milking.cdsData.Append();
        milking.cdsData.Field(QStringLiteral("CowId")).SetValue(TValue::FromInteger(row));
        milking.cdsData.Field(QStringLiteral("LastId")).SetValue(TValue::FromInteger(row));
        milking.cdsData.Field(QStringLiteral("Notes")).SetValue(TValue::FromText(RowNote(k, row)));
        milking.cdsData.Post();
    }
    milking.cdsImpHull.Table().EmptyTable();
    for (int row = 1; row <= ScoreRows(k); ++row) {
        milking.cdsImpHull.Append();
        milking.cdsImpHull.Field(QStringLiteral("IDLOPNR")).SetValue(TValue::FromFloat(row));
        milking.cdsImpHull.Field(QStringLiteral("KDHULL")).SetValue(TValue::FromFloat(1 + row % 5));
        milking.cdsImpHull.Field(QStringLiteral("FELTEXT")).SetValue(TValue::FromText(RowNote(k, row)));
        milking.cdsImpHull.Post();
    }
    globals.BesNr = k;
    globals.HfKg1 = QString::number(k);
    globals.HfKg2 = QString::number(k);
    globals.ForNr = 1 + k % 99;
}

int Save()
{
    TCountingPort port;
    TUserPort::SetCurrent(&port);
    TGlobals globals;
    TTestMilking milking;
    const TVersions start = LoadVersions(globals, milking);
    std::printf("start data=%d bcs=%d ini=%d\n", start.data, start.bcs, start.ini);
    std::fflush(stdout);
    if (port.messages > 0 || start.data == kDamaged || start.bcs == kDamaged || start.ini == kDamaged)
        return 1;
    for (int k = std::max({start.data, start.bcs, start.ini}) + 1;; ++k) {
        std::printf("saving %d\n", k);
        std::fflush(stdout);
        SetVersion(k, globals, milking);
        if (!milking.SaveMilkingList() || !milking.SaveBcsData() || !globals.Save(true)) {
            std::fprintf(stderr, "save %d failed\n", k);
            return 1;
        }
    }
}

// The saver's output: the versions it started from and the last version it began to save.
struct TSaverLog
{
    TVersions start;
    std::optional<int> saving;
};

std::optional<TSaverLog> ReadLog(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    const QRegularExpression startLine(QStringLiteral("^start data=(-?\\d+) bcs=(-?\\d+) ini=(-?\\d+)$"));
    const QRegularExpression savingLine(QStringLiteral("^saving (\\d+)$"));
    std::optional<TSaverLog> log;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = startLine.match(line); m.hasMatch())
            log = TSaverLog{{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()}, std::nullopt};
        else if (const QRegularExpressionMatch s = savingLine.match(line); s.hasMatch() && log)
            log->saving = s.captured(1).toInt();
    }
    return log;
}

// A file is whole when it holds the version being saved or the one before: version k - 1 when
// the saver finished it in this run, else the version it started from. Before the first save
// only the starting version is whole.
bool Whole(int found, int started, const TSaverLog& log)
{
    if (!log.saving)
        return found == started;
    const int k = *log.saving;
    const int firstOfRun = std::max({log.start.data, log.start.bcs, log.start.ini}) + 1;
    return found == k || found == (k > firstOfRun ? k - 1 : started);
}

int Check(const QString& logFile)
{
    const std::optional<TSaverLog> log = ReadLog(logFile);
    if (!log) {
        std::printf("damaged: the saver's output has no start line\n");
        return 1;
    }
    TCountingPort port;
    TUserPort::SetCurrent(&port);
    TGlobals globals;
    TTestMilking milking;
    const TVersions found = LoadVersions(globals, milking);
    int damaged = 0;
    const auto check = [&](const char* name, int version, int started) {
        if (Whole(version, started, *log))
            return;
        ++damaged;
        std::printf("damaged: %s holds version %d (started at %d, saving %d)\n", name, version, started,
                    log->saving.value_or(-1));
    };
    check("data.xml", found.data, log->start.data);
    check("bcsdata.xml", found.bcs, log->start.bcs);
    check("Dravik.ini", found.ini, log->start.ini);
    if (port.messages > 0 && damaged == 0) {
        std::printf("damaged: the start showed a message\n");
        damaged = 1;
    }
    return damaged;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("save")})
        return Save();
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return Check(args[1]);
    std::fprintf(stderr, "usage: dravik-crash-saver save | check LOG\n");
    return 2;
}
