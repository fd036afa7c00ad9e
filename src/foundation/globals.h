#pragma once

#include <QDate>
#include <QString>

class TIniFile;

// The settings object: everything that must survive a restart and is not part of the milking list,
// kept in the settings file "Dravik.ini" of the data folder. main() creates the one of the run and
// passes it down; tests create their own. Fields are named after the keys that store them.
class TGlobals
{
public:
    // Section and key names used by more than one part of the program.
    static constexpr const char* SettingsSection = "Settings";

    TGlobals();

    // Start-up creation: clear the fields, set a damaged settings file aside with a message (it is
    // not text: ReportDamagedFile), write missing management-system presets, then Load. When
    // the settings file cannot be written the user is told and the application asked to end; the
    // result is false then.
    bool Create();

    QString DataFolder() const;
    QString SettingsFileName() const;
    QString ManualFileName() const;
    // Association number (2 digits) followed by the herd number (6 digits).
    QString HerdNumber() const;

    // Reads the settings; keys of earlier versions are converted in the file first. With
    // convert false the file is only read, as it stands (the preflight check writes nothing).
    bool Load(bool convert = true);
    // Writes the settings; all keys of one save reach the file together (a crash leaves the whole
    // previous file or the whole new one). False when the file could not be written.
    bool Save(bool withState);
    // kind 0: every preset whose section has no "Name"; 1-4: that preset again; other: none.
    bool WriteManagementSystemDefaults(int kind);

    // Reads the user identity and password; what cannot be read stays empty, and
    // CredentialsProblem tells why.
    void LoadCredentials();
    // Why the last LoadCredentials could not read stored credentials (the key that protects them
    // is damaged or missing, or they were protected with another key), as the user is told; empty
    // when they were read or none are stored.
    const QString& CredentialsProblem() const { return m_credentialsProblem; }
    // Writes both, protected; a damaged key is first set aside ("key.damaged-…") and a new one
    // made. False when nothing could be written (never in the clear).
    bool SaveCredentials();

    QString ReadStartInfoVersion() const;
    void WriteStartInfoVersion(const QString& version);

    static QString GetProductName();
    static QString GetProductVersion();
    static QString GetFileVersion();

    // The fields, in the order of the settings table.
    int ForNr = 0;
    int BesNr = 0;
    int TestMilkingMode = 0; // 0 ordinary, 1 without analysis
    int ScanOrder = 0;       // 0 before ("Före"), 1 after ("Efter")
    QDate TestDate;          // invalid = no test date
    bool NoAnalyzesLastMonth = false;
    int HfMan1 = 0;
    QString HfKg1;
    int HfMan2 = 0;
    QString HfKg2;
    bool ScanningDone = false;
    bool HighlightEditColumns = false;
    int MilkTestDays = 0;
    int BCSDays = 0;
    QString URL;
    int FetchFunction = 0;
    int SendFunction = 0;
    int FetchMethod = 0; // 0 "SOAP", 1 ".NET"
    int SendMethod = 0;
    QString BaseURI;
    QString UserId; // plain in memory, protected in the file
    QString Password;
    bool UseFake = false;
    bool ShowAvgYieldCalcDlg = false;
    bool ShowAvgYieldCalcHint = false;
    bool ShowAvgYieldCalcGrid = false;

    // The default addresses of the build.
    static QString DefaultServiceUrl();
    static QString FormerServiceUrl();
    static QString DefaultWebApiUrl();

private:
    void Clear();

    QString m_credentialsProblem;
    bool SaveTo(TIniFile& ini, bool withState) const;
    static bool WriteDefaults(TIniFile& ini, int kind);
    static bool ConvertEarlierKeys(TIniFile& ini);
};

// The settings file exists but is no settings file: unreadable, larger than the settings reader
// accepts, or holding control bytes other than tab and the line ends. The start sets it aside.
bool SettingsFileDamaged(const QString& fileName);
// Expands the first path macro of a management-system path: a registry value
// ("%HKEY_LOCAL_MACHINE%\Software\Maker\Tool\InstallDir\tool.exe") or a special folder
// ("%PROGRAM_FILES%", "%COMMON_APPDATA%"). errorText is empty on success.
QString ExpandPathMacro(const QString& path, QString* errorText);
// keyPath starts with its root ("HKEY_LOCAL_MACHINE\Software\..."); false when the key cannot be opened.
bool ReadRegistryString(const QString& keyPath, const QString& valueName, QString* value);
// Version strings of the program's own file ("ProductName", "FileDescription", "ProductVersion",
// "FileVersion"); any other file has no version information here.
QString GetVersionString(const QString& fileName, const QString& name);
// The file version's four numbers formatted with a "%d.%d.%d.%d"-style format.
QString GetVersionNumber(const QString& fileName, const QString& format);
// The legacy credential scrambling: mode "E" scrambles, "D" unscrambles (raises EConvertError on a
// malformed text), any other mode gives an empty text.
QString ScrambleString(const QString& mode, const QString& text);
