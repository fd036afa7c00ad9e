// dravik-crash-saver: the saving side and the checking side of scripts/crash-test, on the
// program's own load and save functions in the data folder (DRAVIK_COMMON_APPDATA).
//
//   dravik-crash-saver save    prints "start data=D bcs=B ini=I cred=C send=S" (the versions it
//                              found), then for k = 1 + the highest of them, k + 1, ...: prints
//                              "saving k" and, as the program does, moves "data.xml" to the
//                              numbered backups ("data.001" … "data.003"), saves version k of
//                              "data.xml", "bcsdata.xml" and "Dravik.ini", stores the credentials
//                              of version k (every seventh round after removing the key file, so
//                              that a new key is made) and builds the send file "pcinvit.txt" of
//                              version k with its archive copy, until it is killed.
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
// in "ForNr"; the credentials are "u-k" and "p-k"; the send file is the one the program builds
// from version k (its herd number holds k), and so is its archive copy "HERD_yyyymmdd_hhmmss.txt".
// The backups hold consecutive versions, newest first, each whole; a crash may leave a gap in
// their numbers (a rename not yet made) but never a version lost between them. The key file is
// never damaged; the credentials may be unreadable only when the round that was killed made a new
// key.

#include "foundation/globals.h"
#include "foundation/user_port.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "register/milking_tables.h"
#include "services/zun_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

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

// The credentials of version k; kAbsent when none are stored, kUnreadable when they cannot be read.
constexpr int kUnreadable = -2;
int CredentialsVersion(TGlobals& g)
{
    g.LoadCredentials();
    if (!g.CredentialsProblem().isEmpty())
        return kUnreadable;
    if (g.UserId.isEmpty() && g.Password.isEmpty())
        return kAbsent;
    const int k = g.UserId.mid(2).toInt();
    return k > 0 && g.UserId == u"u-%1"_s.arg(k) && g.Password == u"p-%1"_s.arg(k) ? k : kDamaged;
}

bool KeyRound(int k)
{
    return k % 7 == 0;
}

struct TVersions
{
    int data = kAbsent;
    int bcs = kAbsent;
    int ini = kAbsent;
    int cred = kAbsent;
    int send = kAbsent;
};

void SetVersion(int k, TGlobals& globals, TTestMilking& milking)
{
    milking.cdsData.Table().EmptyTable();
    for (int row = 1; row <= ListRows(k); ++row) {
        milking.cdsData.Append();
        milking.cdsData.Field(ListField::CowId).SetValue(TValue::FromInteger(row));
        milking.cdsData.Field(ListField::LastId).SetValue(TValue::FromInteger(row));
        milking.cdsData.Field(ListField::Notes).SetValue(TValue::FromText(RowNote(k, row)));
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
    globals.UserId = u"u-%1"_s.arg(k);
    globals.Password = u"p-%1"_s.arg(k);
}

// The bytes of the send file of version k, as the program writes it (SaveTextToFile).
QByteArray SendFileBytes(int k)
{
    TGlobals globals;
    globals.Load();
    TTestMilking milking;
    SetVersion(k, globals, milking);
    TZunExport exporter(milking, TTestMilking::DataFolder(), TZunExport::HeaderFromSettings(globals));
    return TCodePage::FromUnicode(exporter.SendLines().join(u"\r\n"_s)) + "\r\n";
}

QString SendFileName()
{
    return QDir(TTestMilking::DataFolder()).filePath(u"pcinvit.txt"_s);
}

// The version of the send file, or of an archive copy whose name gives version k: kAbsent when it
// is missing, kDamaged when it is not the file of that version (or of the candidates).
int SendVersion(const QString& fileName, const QList<int>& candidates)
{
    QFile file(fileName);
    if (!file.exists())
        return kAbsent;
    if (!file.open(QIODevice::ReadOnly))
        return kDamaged;
    const QByteArray bytes = file.readAll();
    for (const int k : candidates) {
        if (k > 0 && bytes == SendFileBytes(k))
            return k;
    }
    return kDamaged;
}

// The archive copies in the data folder by the version their herd number names.
QList<std::pair<int, QString>> ArchiveCopies()
{
    QList<std::pair<int, QString>> copies;
    const QDir dir(TTestMilking::DataFolder());
    for (const QString& name : dir.entryList({u"*_*_*.txt"_s}, QDir::Files))
        copies.append({name.left(8).right(6).toInt(), dir.filePath(name)});
    return copies;
}

// The versions of the numbered backups "data.001" … "data.003" (kAbsent, kDamaged or k).
QList<int> BackupVersions()
{
    QList<int> versions;
    for (int n = 1; n <= 3; ++n) {
        const QString fileName = QDir(TTestMilking::DataFolder()).filePath(u"data.%1"_s.arg(n, 3, 10, QChar(u'0')));
        if (!QFile::exists(fileName)) {
            versions.append(kAbsent);
            continue;
        }
        TTestMilking backup;
        try {
            backup.LoadMilkingListFile(fileName);
            backup.cdsData.SetIndexFieldNames(ListField::LastId);
            versions.append(RowsVersion(backup.cdsData, ListField::Notes, ListRows));
        } catch (const std::exception&) {
            versions.append(kDamaged); // the check needs only that the backup does not load
        }
    }
    return versions;
}

// Starts as the program does: the settings object, then the list and, when it has rows, the
// scores.
TVersions LoadVersions(TGlobals& globals, TTestMilking& milking)
{
    TVersions v;
    if (!globals.Create())
        return {kDamaged, kDamaged, kDamaged};
    v.ini = SettingsVersion(globals);
    if (milking.LoadMilkingList()) {
        milking.cdsData.SetIndexFieldNames(ListField::LastId);
        v.data = RowsVersion(milking.cdsData, ListField::Notes, ListRows);
        milking.LoadBcsData();
    } else if (QFile::exists(TTestMilking::MilkingListFileName())) {
        v.data = kDamaged; // a file without rows: the saver never writes one
    }
    if (QFile::exists(TTestMilking::BcsDataFileName()) && milking.cdsImpHull.RecordCount() == 0)
        milking.LoadBcsData(); // the scores are checked even when the list was damaged
    v.bcs = RowsVersion(milking.cdsImpHull, QStringLiteral("FELTEXT"), ScoreRows);
    v.cred = CredentialsVersion(globals);
    if (QFile::exists(SendFileName())) {
        // A whole send file is the file of a version near the settings' one.
        const int k = v.ini > 0 ? v.ini : 0;
        QList<int> candidates;
        for (int c = std::max(1, k - 2); c <= k + 2; ++c)
            candidates.append(c);
        v.send = SendVersion(SendFileName(), candidates);
    }
    return v;
}

int Save()
{
    TCountingPort port;
    TUserPort::SetCurrent(&port);
    TGlobals globals;
    TTestMilking milking;
    const TVersions start = LoadVersions(globals, milking);
    const int cred = start.cred == kUnreadable ? kAbsent : start.cred; // a killed key round
    std::printf("start data=%d bcs=%d ini=%d cred=%d send=%d\n", start.data, start.bcs, start.ini, cred, start.send);
    std::fflush(stdout);
    if (port.messages > 0 || start.data == kDamaged || start.bcs == kDamaged || start.ini == kDamaged
        || start.cred == kDamaged || start.send == kDamaged)
        return 1;
    for (int k = std::max({start.data, start.bcs, start.ini, cred, start.send}) + 1;; ++k) {
        std::printf("saving %d\n", k);
        std::fflush(stdout);
        milking.RotateMilkingListBackup();
        SetVersion(k, globals, milking);
        if (!milking.SaveMilkingList() || !milking.SaveBcsData() || !globals.Save(true)) {
            std::fprintf(stderr, "save %d failed\n", k);
            return 1;
        }
        if (KeyRound(k))
            QFile::remove(TDataProtection::KeyFileName());
        if (!globals.SaveCredentials()) {
            std::fprintf(stderr, "credentials %d failed\n", k);
            return 1;
        }
        TZunExport exporter(milking, TTestMilking::DataFolder(), TZunExport::HeaderFromSettings(globals));
        if (!exporter.BuildSendFile(exporter.ArchivePath(QDateTime::currentDateTime()))) {
            std::fprintf(stderr, "send file %d failed\n", k);
            return 1;
        }
        // Only the last few archive copies are kept, so that the check stays quick.
        for (const auto& [version, fileName] : ArchiveCopies()) {
            if (version < k - 2)
                QFile::remove(fileName);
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
    const QRegularExpression startLine(
        QStringLiteral("^start data=(-?\\d+) bcs=(-?\\d+) ini=(-?\\d+) cred=(-?\\d+) send=(-?\\d+)$"));
    const QRegularExpression savingLine(QStringLiteral("^saving (\\d+)$"));
    std::optional<TSaverLog> log;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = startLine.match(line); m.hasMatch())
            log = TSaverLog{{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                             m.captured(5).toInt()},
                            std::nullopt};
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
    const int firstOfRun = std::max({log.start.data, log.start.bcs, log.start.ini, log.start.cred, log.start.send}) + 1;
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
    TVersions found = LoadVersions(globals, milking);
    int damaged = 0;
    const auto check = [&](const char* name, int version, int started) {
        if (Whole(version, started, *log))
            return;
        ++damaged;
        std::printf("damaged: %s holds version %d (started at %d, saving %d)\n", name, version, started,
                    log->saving.value_or(-1));
    };
    // The list: "data.xml", or while it is being moved to the backups, the newest backup.
    const QList<int> backups = BackupVersions();
    const auto newest = std::find_if(backups.begin(), backups.end(), [](int v) { return v != kAbsent; });
    const bool moved = found.data == kAbsent && newest != backups.end() && Whole(*newest, log->start.data, *log);
    if (!moved)
        check("data.xml", found.data, log->start.data);
    // The backups: whole, consecutive versions, newest first, below the list's.
    int previous = found.data > 0 ? found.data : 0;
    for (int n = 0; n < backups.size(); ++n) {
        const int v = backups[n];
        if (v == kAbsent)
            continue;
        if (v == kDamaged || (previous > 0 && v != previous - 1)) {
            ++damaged;
            std::printf("damaged: data.%03d holds version %d after version %d\n", n + 1, v, previous);
        }
        previous = v;
    }
    check("bcsdata.xml", found.bcs, log->start.bcs);
    check("Dravik.ini", found.ini, log->start.ini);
    // The credentials; unreadable only when the round killed was making a new key.
    if (!(found.cred == kUnreadable && log->saving && KeyRound(*log->saving)))
        check("the credentials", found.cred, log->start.cred);
    if (TDataProtection::KeyState() == TDataProtection::TKeyState::Damaged) {
        ++damaged;
        std::printf("damaged: the key file\n");
    }
    // The send file and its archive copies, each that version's file; the copy is written first.
    if (log->saving) {
        const int k = *log->saving;
        found.send = SendVersion(SendFileName(), {k, k - 1, log->start.send});
    }
    check("pcinvit.txt", found.send, log->start.send);
    QList<int> archived;
    for (const auto& [version, fileName] : ArchiveCopies()) {
        archived.append(version);
        if (SendVersion(fileName, {version}) != version) {
            ++damaged;
            std::printf("damaged: the archive copy %s\n", qPrintable(QFileInfo(fileName).fileName()));
        }
    }
    if (found.send > 0 && !archived.contains(found.send)) {
        ++damaged;
        std::printf("damaged: no archive copy of the send file's version %d\n", found.send);
    }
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
