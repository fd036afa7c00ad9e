/*
 * Keeps the program's settings in step with its ini file and provides the helpers around them:
 * version texts, registry paths and the older scrambled text form. Create clears the members,
 * reports a damaged file, fills in missing presets and then calls Load, which converts older keys
 * in the file before it reads the members. Presets, Save and SaveCredentials go through
 * WriteTogether, so their writes reach the file as one group, while the conversions in Load write
 * to it directly. User identity and password are loaded and saved apart from the rest, and a
 * stored value without the protection mark is read through ScrambleString.
 */
#include "foundation/globals.h"

#include "build_config.h"
#include "foundation/start_up.h"
#include "foundation/utils.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/day_count.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/version_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kWebService = QStringLiteral("WebService");
const QString kWebApi = QStringLiteral("WebApiTestMilking");
const QString kMisc = QStringLiteral("Misc");

// The four management-system presets a fresh installation starts with.
struct TPreset
{
    // Plain UTF-16 literals let the table be constant data; Str makes the QString when a preset is
    // written.
    const char16_t* name;
    int method;
    const char16_t* path;
    const char16_t* params;
    bool showExecution;
    const char16_t* inFile;
    const char16_t* outFile;
    // When false, WriteDefaults leaves the key alone and does not write false, so a value already
    // in the section outlives a return to the preset.
    bool writesLimitDaysBack;
};

// The position is the section number less one: kPresets[0] fills Managementsystem1. The loops in
// WriteDefaults run from 1 to 4, so adding, dropping or moving an entry affects them too. The
// registry paths have the form that ExpandPathMacro reads, with the value name InstallDir just
// before the file name.
const TPreset kPresets[] = {
    {u"DelPro Link SE", 0, u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\DelProLink.exe",
     u"-f %INFILE% -o %OUTFILE% -l %LOGFILE%", false,
     u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\isoout.dat",
     u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\isoin.dat", false},
    {u"DDM Link SE", 0, u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DDM Link SE\\InstallDir\\DDMLink.exe",
     u"-f %INFILE% - o %OUTFILE% - l %LOGFILE%", false,
     u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DDM Link SE\\InstallDir\\isoout.dat",
     u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DDM Link SE\\InstallDir\\isoin.dat", false},
    {u"GEA DMS C21", 0, u"C:\\dairypln\\dpdataexchange.exe", u"-a %INFILE% %OUTFILE%", true, u"C:\\dairypln\\utfil.ads",
     u"C:\\dairypln\\infil.ads", true},
    {u"LELY T4C", 1, u"", u"", false, u"edi-mlp.dat", u"lelyin.dat", false},
};

QString Str(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// A missing key and a key with an empty value both count as no value, because the default passed
// in is empty as well.
bool HasValue(const TIniFile& ini, const QString& section, const QString& key)
{
    return !ini.ReadString(section, key, QString()).isEmpty();
}

// Runs the writes of one save on a scratch copy of the settings file ("Dravik.ini.saving") and
// then puts the copy in the file's place with one rename, so that a crash leaves either the whole
// previous file or the whole new one. A scratch copy left by a crash is never read; the next save
// removes it (and its temporary files) and starts anew. Writes that change nothing leave the file as it is.
bool WriteTogether(const QString& fileName, const std::function<bool(TIniFile&)>& writes)
{
    // The copy lies in the same folder as the file, since a rename can replace a file in one step
    // only within one file system.
    const QString scratch = fileName + QStringLiteral(".saving");
    if (QFile::exists(scratch) && !QFile::remove(scratch))
        return false;
    // The scratch copy's own temporary files, left when a crash fell inside one of its writes.
    const QFileInfo scratchInfo(scratch);
    for (const QFileInfo& left :
         scratchInfo.dir().entryInfoList({scratchInfo.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        QFile::remove(left.filePath());
    QByteArray before;
    QFile current(fileName);
    if (current.exists()) {
        // The copy object lives in this block only, so it is closed before TIniFile opens the same
        // path. The flush brings a write error, such as a full disk, to light while it can still
        // stop the save.
        QFile copy(scratch);
        if (!current.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
            return false;
        before = current.readAll();
        if (current.error() != QFileDevice::NoError || copy.write(before) != before.size() || !copy.flush())
            return false;
    }
    // The scratch file starts with everything the current file holds, so sections and keys that
    // the callback does not touch are carried over.
    TIniFile ini(scratch);
    const bool written = writes(ini);
    if (!QFile::exists(scratch))
        return written; // no file before and nothing written
    QFile after(scratch);
    // Failed writes and writes without effect end alike: the scratch copy goes and the settings
    // file keeps its bytes and its time stamp. The return value alone tells the two apart.
    if (!written || (current.exists() && after.open(QIODevice::ReadOnly) && after.readAll() == before)) {
        after.close();
        QFile::remove(scratch);
        return written;
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. The
    // form with an error code reports a failure without throwing.
    std::filesystem::rename(scratch.toStdU16String(), fileName.toStdU16String(), error);
    if (error) {
        QFile::remove(scratch);
        return false;
    }
    return true;
}

// Marks that "Export" / "Metod" holds the item index of the current send dialog. Earlier versions
// stored an index into a longer list; it is converted once, so that the user's later choice stays.
const QString kExportMethodConverted = QStringLiteral("MetodConverted");

} // namespace

// The settings file is text of a few kilobytes: one that exists but cannot be read, is larger than
// the settings reader accepts, or holds control bytes other than tab and the line ends, was not
// written by the program nor by a person with an editor.
bool SettingsFileDamaged(const QString& fileName)
{
    QFile file(fileName);
    // No file is the state before a first start and not damage.
    if (!file.exists())
        return false;
    // The size is checked before readAll, so an oversized file is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > TIniFile::kMaxFileSize)
        return true;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return true;
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // The cast matters where char is signed: the byte 0xE5 would be -27 there, below 0x20, and
        // a letter outside ASCII would pass for a control byte.
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
}

TGlobals::TGlobals() = default;

QString TGlobals::DefaultServiceUrl()
{
    // QStringLiteral builds its data at compile time, so this macro and the two below have to
    // expand to string literals.
    return QStringLiteral(DRAVIK_DEFAULT_SERVICE_URL);
}
QString TGlobals::FormerServiceUrl()
{
    // Load compares the stored address with this one to find installations that still use it.
    return QStringLiteral(DRAVIK_FORMER_SERVICE_URL);
}
QString TGlobals::DefaultWebApiUrl()
{
    return QStringLiteral(DRAVIK_DEFAULT_WEBAPI_URL);
}

void TGlobals::Clear()
{
    *this = TGlobals();
}

bool TGlobals::Create()
{
    Clear();
    if (SettingsFileDamaged(SettingsFileName()))
        ReportDamagedFile(SettingsFileName()); // the start goes on with fresh settings
    // Kind 0 fills in just the sections that have no name yet. Even when none is missing,
    // WriteTogether has to create its scratch copy, so a folder that cannot be written to shows up
    // here at the start and not at the user's first save.
    if (!WriteManagementSystemDefaults(0)) {
        ShowMessageDialog(QStringLiteral("Kan inte skriva till filen: ") + SettingsFileName(), TMsgDlgType::Error,
                          TMsgDlgBtn::OK);
        TUserPort::Current().RequestQuit();
        return false;
    }
    Load();
    return true;
}

QString TGlobals::DataFolder() const
{
    return TFolders::DataFolder();
}

QString TGlobals::SettingsFileName() const
{
    return DataFolder() + QDir::separator() + QStringLiteral("Dravik.ini");
}

QString TGlobals::ManualFileName() const
{
    return DataFolder() + QDir::separator() + QStringLiteral("Manual_Dravik.pdf");
}

QString TGlobals::HerdNumber() const
{
    // The parts have fixed widths of two and six digits, so ForNr 7 and BesNr 1234 give 07001234.
    return PadLeftZeros(QString::number(ForNr), 2) + PadLeftZeros(QString::number(BesNr), 6);
}

bool TGlobals::WriteManagementSystemDefaults(int kind)
{
    // A fresh file gets its presets in one step: a crash never leaves a section with only a name.
    return WriteTogether(SettingsFileName(), [kind](TIniFile& ini) { return WriteDefaults(ini, kind); });
}

bool TGlobals::WriteDefaults(TIniFile& ini, int kind)
{
    // Earlier versions called "LimitDaysBack" "LimitDryOff".
    for (int n = 1; n <= 4; ++n) {
        const QString section = QStringLiteral("Managementsystem") + QString::number(n);
        // The value is copied to the new name before the old key is deleted. A later run finds no
        // LimitDryOff and passes the section by, so it does not overwrite what the user has since
        // chosen for LimitDaysBack.
        if (HasValue(ini, section, QStringLiteral("LimitDryOff"))) {
            const bool limit = ini.ReadBool(section, QStringLiteral("LimitDryOff"), false);
            if (!ini.WriteBool(section, QStringLiteral("LimitDaysBack"), limit))
                return false;
            if (!ini.DeleteKey(section, QStringLiteral("LimitDryOff")))
                return false;
        }
    }
    for (int n = 1; n <= 4; ++n) {
        const QString section = QStringLiteral("Managementsystem") + QString::number(n);
        // With kind 0 a section that has a name is left as the user has it. Kinds 1 to 4 rewrite
        // that one section whatever it holds. Any other number writes no preset and still counts
        // as success.
        if (kind == 0) {
            if (HasValue(ini, section, QStringLiteral("Name")))
                continue;
        } else if (kind != n) {
            continue;
        }
        const TPreset& p = kPresets[n - 1];
        // The chain stops at the first write that fails. WriteTogether then discards the scratch
        // copy, so no part of the preset reaches the settings file.
        if (!ini.WriteString(section, QStringLiteral("Name"), Str(p.name))
            || !ini.WriteInteger(section, QStringLiteral("Method"), p.method)
            || !ini.WriteString(section, QStringLiteral("Path"), Str(p.path))
            || !ini.WriteString(section, QStringLiteral("Params"), Str(p.params))
            || !ini.WriteBool(section, QStringLiteral("ShowExecution"), p.showExecution)
            || !ini.WriteString(section, QStringLiteral("InFile"), Str(p.inFile))
            || !ini.WriteString(section, QStringLiteral("OutFile"), Str(p.outFile)))
            return false;
        if (p.writesLimitDaysBack && !ini.WriteBool(section, QStringLiteral("LimitDaysBack"), true))
            return false;
    }
    return true;
}

// Steps 1 to 3 of Load: the keys and sections of earlier versions, converted in the file.
bool TGlobals::ConvertEarlierKeys(TIniFile& ini)
{
    // 1. Keys of earlier versions.
    for (const char* key : {"KommProg", "KommProgPath", "KommURL", "ZunURL", "NoAnalyzes"}) {
        if (!ini.DeleteKey(kSettings, QLatin1String(key)))
            return false;
    }

    // 2. The old event-import section.
    const QString importIso = QStringLiteral("ImportIso");
    if (ini.SectionExists(importIso)) {
        // Only a value that is really there moves over. Without this test the default 0, or 80 for
        // DaysBack below, would replace what ImportEvents already holds.
        if (HasValue(ini, importIso, QStringLiteral("Method"))) {
            if (!ini.WriteInteger(QStringLiteral("ImportEvents"), QStringLiteral("Method"),
                                  ini.ReadInteger(importIso, QStringLiteral("Method"), 0))
                || !ini.DeleteKey(importIso, QStringLiteral("DryOffDateOffset")))
                return false;
        }
        if (HasValue(ini, importIso, QStringLiteral("DaysBack"))) {
            if (!ini.WriteInteger(QStringLiteral("ImportEvents"), QStringLiteral("DaysBack"),
                                  ini.ReadInteger(importIso, QStringLiteral("DaysBack"), 80))
                || !ini.DeleteKey(importIso, QStringLiteral("DryOffDateOffset")))
                return false;
        }
        // The old section goes last, after its values have been written to ImportEvents. When an
        // earlier step fails it is still there, and the next converting load tries again.
        if (!ini.EraseSection(importIso))
            return false;
    }

    // 3. The send dialog's method index of earlier versions (converted once).
    const QString exportSection = QStringLiteral("Export");
    if (!ini.ReadBool(exportSection, kExportMethodConverted, false)) {
        const int metod = ini.ReadInteger(exportSection, QStringLiteral("Metod"), 0);
        // An index of 2 or more becomes 1, 1 becomes 0 and 0 stays. The steps must not run twice:
        // a stored 3 becomes 1, and a second pass would make that 0.
        if (metod >= 2) {
            if (!ini.WriteInteger(exportSection, QStringLiteral("Metod"), 1))
                return false;
        } else if (metod == 1) {
            if (!ini.WriteInteger(exportSection, QStringLiteral("Metod"), 0))
                return false;
        }
        // The mark is set even when the index was 0 or missing. Otherwise a 1 that the user picks
        // later would be lowered to 0 by the next converting load.
        if (!ini.WriteBool(exportSection, kExportMethodConverted, true))
            return false;
    }
    return true;
}

bool TGlobals::Load(bool convert)
{
    TIniFile ini(SettingsFileName());
    // With convert false the file is only read, and neither old keys nor the former address are
    // changed in it. When a conversion fails, Load returns before it has read any member.
    if (convert && !ConvertEarlierKeys(ini))
        return false;

    // 4. Section "Settings".
    ForNr = ini.ReadInteger(kSettings, QStringLiteral("ForNr"), ForNr);
    // ForNr, BesNr and HighlightEditColumns use the member's present value as the default, so
    // loading over filled members keeps them where the file has no entry. The other members fall
    // back to fixed defaults.
    BesNr = ini.ReadInteger(kSettings, QStringLiteral("BesNr"), BesNr);
    TestMilkingMode = ini.ReadInteger(kSettings, QStringLiteral("TestMilkingMode"), 0);
    ScanOrder = ini.ReadInteger(kSettings, QStringLiteral("ScanOrder"), 1);
    TestDate = DayCount::DateOrNone(ini.ReadDate(kSettings, QStringLiteral("TestDate"), QDate()));
    NoAnalyzesLastMonth = ini.ReadBool(kSettings, QStringLiteral("NoAnalyzesLastMonth"), false);
    HfMan1 = ini.ReadInteger(kSettings, QStringLiteral("HfMan1"), -1);
    HfKg1 = ini.ReadString(kSettings, QStringLiteral("HfKg1"), QString());
    HfMan2 = ini.ReadInteger(kSettings, QStringLiteral("HfMan2"), -1);
    HfKg2 = ini.ReadString(kSettings, QStringLiteral("HfKg2"), QString());
    ScanningDone = ini.ReadBool(kSettings, QStringLiteral("ScanningDone"), false);
    HighlightEditColumns = ini.ReadBool(kSettings, QStringLiteral("HighlightEditColumns"), HighlightEditColumns);
    // Stored as read, without a range check; FetchDates::FirstMilkingDate takes a number outside 0
    // to 15 as 5.
    MilkTestDays = ini.ReadInteger(kSettings, QStringLiteral("MilkTestDays"), 5);
    BCSDays = ini.ReadInteger(kSettings, QStringLiteral("BCSDays"), 14);

    // 5. The data service's address; the former address moves to the current one in the file.
    URL = ini.ReadString(kWebService, QStringLiteral("URL"), DefaultServiceUrl());
    if (convert && URL == FormerServiceUrl()) {
        if (!ini.WriteString(kWebService, QStringLiteral("URL"), DefaultServiceUrl()))
            return false;
    }

    // 6. Function numbers and methods; "Function" is the send function's former name.
    FetchFunction = ini.ReadInteger(kWebService, QStringLiteral("FetchFunction"), 17);
    FetchMethod = ini.ReadInteger(kWebService, QStringLiteral("FetchMethod"), 0);
    // A value under the former name wins over SendFunction. SaveTo writes SendFunction and deletes
    // Function, so this branch is no longer taken after a successful save.
    if (HasValue(ini, kWebService, QStringLiteral("Function")))
        SendFunction = ini.ReadInteger(kWebService, QStringLiteral("Function"), 730);
    else
        SendFunction = ini.ReadInteger(kWebService, QStringLiteral("SendFunction"), 730);
    SendMethod = ini.ReadInteger(kWebService, QStringLiteral("SendMethod"), 0);

    // 7, 8.
    BaseURI = ini.ReadString(kWebApi, QStringLiteral("BaseURI"), DefaultWebApiUrl());
    // SaveTo writes none of the four values from this section, so a change made to these members
    // in memory does not reach the file through Save.
    UseFake = ini.ReadBool(kMisc, QStringLiteral("UseFake"), false);
    ShowAvgYieldCalcDlg = ini.ReadBool(kMisc, QStringLiteral("ShowAvgYieldCalcDlg"), false);
    ShowAvgYieldCalcHint = ini.ReadBool(kMisc, QStringLiteral("ShowAvgYieldCalcHint"), true);
    ShowAvgYieldCalcGrid = ini.ReadBool(kMisc, QStringLiteral("ShowAvgYieldCalcGrid"), true);
    return true;
}

bool TGlobals::Save(bool withState)
{
    return WriteTogether(SettingsFileName(), [this, withState](TIniFile& ini) { return SaveTo(ini, withState); });
}

bool TGlobals::SaveTo(TIniFile& ini, bool withState) const
{
    // Load does not read this key; a save just clears it out of the file.
    if (!ini.DeleteKey(kSettings, QStringLiteral("TjmNr")))
        return false;
    if (!ini.WriteInteger(kSettings, QStringLiteral("ForNr"), ForNr)
        || !ini.WriteInteger(kSettings, QStringLiteral("BesNr"), BesNr)
        || !ini.WriteInteger(kSettings, QStringLiteral("ScanOrder"), ScanOrder))
        return false;
    if (withState) {
        if (!ini.WriteInteger(kSettings, QStringLiteral("TestMilkingMode"), TestMilkingMode)
            || !ini.WriteDate(kSettings, QStringLiteral("TestDate"), DayCount::DateOrNone(TestDate))
            || !ini.WriteBool(kSettings, QStringLiteral("NoAnalyzesLastMonth"), NoAnalyzesLastMonth)
            || !ini.WriteInteger(kSettings, QStringLiteral("HfMan1"), HfMan1)
            || !ini.WriteString(kSettings, QStringLiteral("HfKg1"), HfKg1)
            || !ini.WriteInteger(kSettings, QStringLiteral("HfMan2"), HfMan2)
            || !ini.WriteString(kSettings, QStringLiteral("HfKg2"), HfKg2)
            || !ini.WriteBool(kSettings, QStringLiteral("ScanningDone"), ScanningDone))
            return false;
    } else {
        // Deleting the keys lets the next Load fall back to its defaults, for example -1 for
        // HfMan1 and false for ScanningDone. The list has to name the same keys as the branch
        // above, or a value of the finished work would stay behind in the file.
        for (const char* key : {"TestMilkingMode", "TestDate", "NoAnalyzesLastMonth", "HfMan1", "HfKg1", "HfMan2",
                                "HfKg2", "ScanningDone"}) {
            if (!ini.DeleteKey(kSettings, QLatin1String(key)))
                return false;
        }
    }
    // The deletion at the end of the chain belongs with the write of SendFunction: Load prefers
    // Function while it has a value, so a leftover entry would hide the number saved here.
    return ini.WriteBool(kSettings, QStringLiteral("HighlightEditColumns"), HighlightEditColumns)
        && ini.WriteString(kWebApi, QStringLiteral("BaseURI"), BaseURI)
        && ini.WriteString(kWebService, QStringLiteral("URL"), URL)
        && ini.WriteInteger(kWebService, QStringLiteral("FetchFunction"), FetchFunction)
        && ini.WriteInteger(kWebService, QStringLiteral("SendFunction"), SendFunction)
        && ini.WriteInteger(kWebService, QStringLiteral("FetchMethod"), FetchMethod)
        && ini.WriteInteger(kWebService, QStringLiteral("SendMethod"), SendMethod)
        && ini.DeleteKey(kWebService, QStringLiteral("Function"));
}

namespace {

// Protected values start with this mark, so that a value protected for another user (or with a
// lost key) is told apart from the scrambled form of earlier versions and reads as nothing.
const QByteArray kProtectedMark("DRV1");

// An empty result means that protecting failed. It cannot stand for an empty text, because even
// that yields the mark, which is 44525631 in hexadecimal.
QString ProtectToHex(const QString& plain)
{
    QByteArray protectedBytes;
    if (!TDataProtection::Protect(plain.toUtf8(), &protectedBytes))
        return {};
    // The explicit QByteArray makes a real array of the sum; with Qt's string builder switched on,
    // the + gives an expression type that has no toHex.
    return QString::fromLatin1(QByteArray(kProtectedMark + protectedBytes).toHex().toUpper());
}

// A protected value, else the scrambled form of earlier versions. Raises when neither reads.
QString UnprotectHex(const QString& stored)
{
    // fromHex skips characters that are not hexadecimal digits, so damage does not show at this
    // point. A text without the mark goes on to ScrambleString in its stored form, where the
    // digits are checked pair by pair.
    const QByteArray bytes = QByteArray::fromHex(stored.toLatin1());
    if (bytes.startsWith(kProtectedMark)) {
        QByteArray plain;
        if (!TDataProtection::Unprotect(bytes.mid(kProtectedMark.size()), &plain))
            throw EConvertError(QStringLiteral("protected value cannot be read"));
        return QString::fromUtf8(plain);
    }
    return ScrambleString(QStringLiteral("D"), stored);
}

} // namespace

void TGlobals::LoadCredentials()
{
    // Cleared first, so that a value that cannot be read leaves an empty member and not the one
    // from an earlier load.
    UserId.clear();
    Password.clear();
    m_credentialsProblem.clear();
    TIniFile ini(SettingsFileName());
    const QString a = ini.ReadString(kSettings, QStringLiteral("A"), QString());
    const QString b = ini.ReadString(kSettings, QStringLiteral("B"), QString());
    bool unread = false;
    // Each value has its own try block, so that one unreadable value does not keep the other from
    // being loaded.
    try {
        if (!IsBlank(a))
            UserId = UnprotectHex(a.trimmed());
    } catch (const std::exception&) {
        unread = true; // the key's state below says why, in words the farmer can act on
    }
    try {
        if (!IsBlank(b))
            Password = UnprotectHex(b.trimmed());
    } catch (const std::exception&) {
        unread = true; // as for the user identity
    }
    // Blank entries raise nothing, so a file without stored credentials ends here with no problem
    // text.
    if (!unread)
        return;
    const QString key = QDir::toNativeSeparators(TDataProtection::KeyFileName());
    const QString again = QStringLiteral("Ange användaridentitet och lösenord igen under \"Kommunikation\"");
    switch (TDataProtection::KeyState()) {
    case TDataProtection::TKeyState::Damaged:
        // Both texts go in with one call of arg, which fills the places in a single pass. With two
        // chained calls, a %2 inside the file path would itself be replaced. The same holds for
        // the messages below.
        m_credentialsProblem = QStringLiteral("Nyckelfilen \"%1\" som skyddar de sparade inloggningsuppgifterna är "
                                              "skadad, så de kan inte läsas.\r%2; då sparas den skadade nyckeln undan "
                                              "och en ny skapas.")
                                   .arg(key, again);
        break;
    case TDataProtection::TKeyState::Missing:
        m_credentialsProblem = QStringLiteral("Nyckelfilen \"%1\" som skyddar de sparade inloggningsuppgifterna "
                                              "saknas, så de kan inte läsas.\r%2; då skapas en ny nyckel.")
                                   .arg(key, again);
        break;
    case TDataProtection::TKeyState::Present:
        m_credentialsProblem = QStringLiteral("De sparade inloggningsuppgifterna kan inte läsas (de har skyddats med "
                                              "en annan nyckel än \"%1\").\r%2.")
                                   .arg(key, again);
        break;
    }
}

bool TGlobals::SaveCredentials()
{
    // A damaged key file has to be out of the way before the first value is protected below. An
    // empty name from SetDamagedFileAside means that it could not be moved; the save then stops
    // and the stored values stay as they are.
    if (TDataProtection::KeyState() == TDataProtection::TKeyState::Damaged
        && SetDamagedFileAside(TDataProtection::KeyFileName()).isEmpty())
        return false;
    const QString a = ProtectToHex(UserId);
    const QString b = ProtectToHex(Password);
    // A value that could not be protected is not written at all: never in the clear. Both reach
    // the file together.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // WriteTogether runs the lambda before it returns, so capturing the two locals by reference is
    // enough.
    return WriteTogether(SettingsFileName(), [&a, &b](TIniFile& ini) {
        return ini.WriteString(kSettings, QStringLiteral("A"), a) && ini.WriteString(kSettings, QStringLiteral("B"), b);
    });
}

QString TGlobals::ReadStartInfoVersion() const
{
    return TIniFile(SettingsFileName()).ReadString(kSettings, QStringLiteral("ShowStartInfoDlg"), QString());
}

void TGlobals::WriteStartInfoVersion(const QString& version)
{
    TIniFile(SettingsFileName()).WriteString(kSettings, QStringLiteral("ShowStartInfoDlg"), version);
}

QString TGlobals::GetProductName()
{
    // The empty file name stands for the running program, as IsOwnFile decides.
    return GetVersionString(QString(), QStringLiteral("ProductName"));
}
QString TGlobals::GetProductVersion()
{
    return GetVersionString(QString(), QStringLiteral("ProductVersion"));
}
QString TGlobals::GetFileVersion()
{
    return GetVersionString(QString(), QStringLiteral("FileVersion"));
}

// ---------------------------------------------------------------------------------------------

namespace {

bool IsOwnFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    // The path can be asked for only while an application object exists. Without one, own stays
    // empty and just the empty file name counts as the program itself.
    const QString own = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // cleanPath evens out doubled separators and dot components; it does not change letter case or
    // follow links.
    return !own.isEmpty() && QDir::cleanPath(fileName) == QDir::cleanPath(own);
}

} // namespace

QString GetVersionString(const QString& fileName, const QString& name)
{
    // TVersionInfo is asked without a file, so a name other than the program's own gives an empty
    // text and not the program's version under a wrong name.
    return IsOwnFile(fileName) ? TVersionInfo::String(name) : QString();
}

QString GetVersionNumber(const QString& fileName, const QString& format)
{
    if (!IsOwnFile(fileName))
        return {};
    int numbers[4] = {};
    TVersionInfo::FileVersionNumbers(&numbers[0], &numbers[1], &numbers[2], &numbers[3]);
    QString result;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('d')) {
            result += next < 4 ? QString::number(numbers[next++]) : QString();
            ++i;
        } else if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

bool ReadRegistryString(const QString& keyPath, const QString& valueName, QString* value)
{
    const QString root = keyPath.section(QLatin1Char('\\'), 0, 0);
    if (root != QLatin1String("HKEY_LOCAL_MACHINE") && root != QLatin1String("HKEY_CURRENT_USER")
        && root != QLatin1String("HKEY_USERS"))
        return false;
    QString subKey = keyPath;
    ReplaceFirst(subKey, root + QLatin1Char('\\'), QStringLiteral("\\"));
    // Read into a local first, so that the caller's text is untouched when the value is missing.
    QString read;
    if (!TRegistry::ReadString(root, subKey, valueName, &read))
        return false;
    *value = read;
    return true;
}

QString ExpandPathMacro(const QString& path, QString* errorText)
{
    if (errorText)
        errorText->clear();
    QString w = path;
    QString fileName;
    static const char* const kMacros[] = {"%HKEY_LOCAL_MACHINE%", "%HKEY_CURRENT_USER%", "%HKEY_USERS%",
                                          "%PROGRAM_FILES%", "%COMMON_APPDATA%"};
    QString macro;
    // The order of the list decides which macro is expanded, not the order in the path, and the
    // search ends at the first one found.
    for (const char* m : kMacros) {
        if (w.contains(QLatin1String(m))) {
            macro = QLatin1String(m);
            break;
        }
    }
    if (macro.isEmpty())
        return w;

    if (macro == QLatin1String("%PROGRAM_FILES%") || macro == QLatin1String("%COMMON_APPDATA%")) {
        const int folderId = macro == QLatin1String("%PROGRAM_FILES%") ? TFolders::ProgramFilesId
                                                                       : TFolders::CommonAppDataId;
        ReplaceFirst(w, macro, TFolders::SpecialFolder(folderId));
    } else {
        // Dropping the percent signs leaves the bare root name at the place of the macro, the form
        // in which ReadRegistryString checks it.
        ReplaceFirst(w, macro, macro.mid(1, macro.size() - 2));
        // A file part is recognised by a period in the last component only: a key name may contain
        // a period too ("Tool 2.0"), and then the last component is still the value name.
        QString keyPath = w;
        const QString last = w.section(QLatin1Char('\\'), -1);
        if (last.contains(QLatin1Char('.'))) {
            fileName = last;
            if (!IsBlank(fileName)) {
                keyPath = w.left(w.lastIndexOf(QLatin1Char('\\')));
                // A doubled backslash before the file name would otherwise leave keyPath ending in
                // one, and the value name cut from it below would be empty.
                while (keyPath.endsWith(QLatin1Char('\\')))
                    keyPath.chop(1);
            }
        }
        // For HKEY_LOCAL_MACHINE\Software\Tool 2.0\InstallDir\tool.exe the file name is already
        // split off, the value name is InstallDir, and the key is the rest up to and including the
        // last backslash.
        const qsizetype cut = keyPath.lastIndexOf(QLatin1Char('\\'));
        const QString valueName = keyPath.mid(cut + 1);
        const QString key = keyPath.left(cut + 1);
        w.clear();
        if (!ReadRegistryString(key, valueName, &w)) {
            w.clear();
            if (errorText)
                *errorText = QStringLiteral("Registernyckeln: ") + keyPath + QStringLiteral(" saknas!");
        }
    }
    // A missing registry value leaves w empty. The file name is then dropped as well, so that the
    // caller gets an empty path and not a bare name that would be looked up in the current folder.
    // With the value C:\Tool the result is C:\Tool\tool.exe.
    if (!IsBlank(fileName) && !IsBlank(w)) {
        if (!w.endsWith(QLatin1Char('\\')) && !w.endsWith(QLatin1Char('/')))
            w += QDir::separator();
        w += fileName;
    }
#ifndef Q_OS_WIN
    // The expanded text is a path on this file system.
    w.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return w;
}

namespace {

// Key position 1..16, cycling, as the legacy scrambling used it.
int NextKeyIndex(int i)
{
    // Callers start from 0, so the first call gives 1; after 16 the count returns to 1.
    return i < 16 ? i + 1 : 1;
}

int KeyByte(int i)
{
    // The position counts from 1, and the key has to hold at least 16 bytes for the highest one.
    static const QByteArray key(DRAVIK_SCRAMBLE_KEY);
    return static_cast<unsigned char>(key[i - 1]);
}

int HexPair(const QString& text, qsizetype zeroBasedPos)
{
    // Exactly two hexadecimal digits: a sign, a blank or a short last pair is damage, not a number.
    const QString pair = text.mid(zeroBasedPos, 2);
    // Only ASCII digits and letters pass; QChar::isDigit would also accept digits of other
    // scripts.
    const auto isHexDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    };
    bool ok = pair.size() == 2 && isHexDigit(pair[0]) && isHexDigit(pair[1]);
    const int value = ok ? pair.toInt(&ok, 16) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'") + pair + QStringLiteral("' is not a valid integer value"));
    return value;
}

QString Hex2(int value)
{
    // The fixed width is what HexPair relies on: 10 must become 0A. The value has to lie in 0 to
    // 255, since a larger one would take a third digit.
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ScrambleString(const QString& mode, const QString& text)
{
    if (mode == QLatin1String("E")) {
        // The seed makes the same text come out differently from call to call. It is stored as the
        // first pair, because mode D needs it to recover the first character.
        const int seed = static_cast<int>(QRandomGenerator::global()->bounded(256));
        QString result = Hex2(seed);
        int p = seed;
        int i = 0;
        for (char byte : TCodePage::FromUnicode(text)) {
            i = NextKeyIndex(i);
            const int b = static_cast<unsigned char>(byte);
            // The output byte before this one is mixed in, so a repeated letter need not give the
            // same pair twice. With p = 200 and b = 100 the sum 300 leaves 45, which is then
            // combined with the key byte.
            const int c = ((p + b) % 255) ^ KeyByte(i);
            result += Hex2(c);
            p = c;
        }
        return result;
    }
    if (mode == QLatin1String("D")) {
        // The stored form is a pair for the seed and one per character; a half pair is damage.
        if (text.size() % 2 != 0)
            throw EConvertError(QStringLiteral("'") + text.right(1) + QStringLiteral("' is not a valid integer value"));
        int p = HexPair(text, 0);
        QByteArray plain;
        int i = 0;
        qsizetype pos = 3; // 1-based, as the stored form counts
        // The test stands at the end, so a seed with no pair after it raises in HexPair and does
        // not read as an empty text.
        do {
            const int c = HexPair(text, pos - 1);
            i = NextKeyIndex(i);
            const int v = c ^ KeyByte(i);
            // Takes the sum apart again: with p = 200 and v = 45 the result is 45 + 255 - 200 =
            // 100. Bytes 0 and 255 leave the same remainder, and the strict comparison reads such
            // a pair as 255.
            plain += static_cast<char>(p < v ? v - p : v + 255 - p);
            p = c;
            // For six characters pos is 3, then 5, and 7 ends the loop.
            pos += 2;
        } while (pos < text.size());
        return TCodePage::ToUnicode(plain);
    }
    // A mode other than E or D gives an empty text and raises nothing.
    return {};
}
