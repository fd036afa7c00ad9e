// Folders, the registry stand-in and the version information.
#include "build_config.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "scoped_env.h"
#include "support/qt_print.h"
#include "support/test_env.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Checks three lookups: folder paths from environment variables or defaults, registry values from
// a text file, and version strings from build macros. Folder and registry results depend on the
// process environment, so the tests set or clear variables through scoped guards before they call
// a lookup. The two meet in the default registry file, which lies below the common application
// data folder. The registry table puts each case through both ReadString and KeyExists, because
// the two must agree on whether a key exists.
TEST(Folders, EnvironmentOverridesAndShellFolderNumbers)
{
    TScopedEnv common("DRAVIK_COMMON_APPDATA", QByteArray("/srv/common/"));
    TScopedEnv programs("DRAVIK_PROGRAM_FILES", QByteArray("/srv/program files"));
    EXPECT_EQ(TFolders::CommonAppData(), u"/srv/common"_s); // no trailing separator
    EXPECT_EQ(TFolders::ProgramFiles(), u"/srv/program files"_s);
    EXPECT_EQ(TFolders::DataFolder(), u"/srv/common/Zun/Dravik"_s);
    EXPECT_EQ(TFolders::SpecialFolder(35), u"/srv/common"_s);
    EXPECT_EQ(TFolders::SpecialFolder(38), u"/srv/program files"_s);
    // A number without a folder gives an empty string rather than some default path.
    for (int unknown : {0, 5, 36, -1})
        EXPECT_TRUE(TFolders::SpecialFolder(unknown).isEmpty()) << unknown;

    // Here the trailing separator is the whole path. Joining must give one leading slash, not
    // "//Zun/Dravik".
    TScopedEnv root("DRAVIK_COMMON_APPDATA", QByteArray("/"));
    EXPECT_EQ(TFolders::DataFolder(), u"/Zun/Dravik"_s);
}

TEST(Folders, DefaultsWithoutEnvironment)
{
    // Both variables are unset for this test, so values from the shell that runs it cannot hide
    // the defaults.
    TScopedEnv common("DRAVIK_COMMON_APPDATA", std::nullopt);
    TScopedEnv programs("DRAVIK_PROGRAM_FILES", std::nullopt);
    EXPECT_EQ(TFolders::ProgramFiles(), u"/opt"_s);
    // The expected path is asked from Qt because it differs between users and systems.
    const QString generic = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    ASSERT_FALSE(generic.isEmpty());
    EXPECT_EQ(TFolders::CommonAppData(), generic);
    EXPECT_EQ(TFolders::DataFolder(), generic + u"/Zun/Dravik"_s);
}

namespace {

// One lookup and its expected outcome. The found field tells whether the key exists, not the
// value: an existing key without the named value has found true and an empty value.
struct TRegistryCase
{
    const char* root;
    const char* subKey;
    const char* valueName;
    bool found;
    const char* value;
};

// The raw literal keeps each backslash single. The WebService key appears twice and only its first
// section is read, so Later comes back empty although the text holds it.
const char* const kRegistryText = R"(; the registry of this machine
[HKEY_LOCAL_MACHINE\Software\DeLaval\DelPro Link SE]
InstallDir=C:\Program Files\DelPro Link SE
"Quoted Name" = "quoted value"

[HKEY_LOCAL_MACHINE\Software\Zun\WebService]
ConnectTimeout=30000
Empty=

[hkey_current_user\software\tool 2.0]
InstallDir = /opt/tool
[HKEY_LOCAL_MACHINE\Software\Zun\WebService]
Later=not read: the first section of a key counts
)";

} // namespace

TEST(Registry, ReadsValuesOfKeysNamedByFullPaths)
{
    TTestEnvironment env;
    env.WriteRegistry(QString::fromUtf8(kRegistryText));
    const TRegistryCase cases[] = {
        {"HKEY_LOCAL_MACHINE", R"(Software\DeLaval\DelPro Link SE)", "InstallDir", true,
         R"(C:\Program Files\DelPro Link SE)"},
        // Key paths, roots and value names ignore letter case; a leading "\" is allowed.
        {"hkey_local_machine", R"(\SOFTWARE\delaval\DELPRO LINK SE)", "INSTALLDIR", true,
         R"(C:\Program Files\DelPro Link SE)"},
        {"HKEY_LOCAL_MACHINE", R"(Software\DeLaval\DelPro Link SE)", "quoted name", true, "quoted value"},
        {"HKEY_CURRENT_USER", R"(Software\Tool 2.0)", "InstallDir", true, "/opt/tool"},
        {"HKEY_LOCAL_MACHINE", R"(Software\Zun\WebService)", "ConnectTimeout", true, "30000"},
        // An existing key without the value: empty, and the key was read.
        {"HKEY_LOCAL_MACHINE", R"(Software\Zun\WebService)", "ReceiveTimeout", true, ""},
        {"HKEY_LOCAL_MACHINE", R"(Software\Zun\WebService)", "Empty", true, ""},
        {"HKEY_LOCAL_MACHINE", R"(Software\Zun\WebService)", "Later", true, ""},
        // Keys that do not exist.
        {"HKEY_LOCAL_MACHINE", R"(Software\Tool 2.0)", "InstallDir", false, ""}, // other root
        {"HKEY_LOCAL_MACHINE", R"(Software\DeLaval)", "InstallDir", false, ""},  // parent key only
        {"HKEY_LOCAL_MACHINE", R"(Software\Zun\WebService\ConnectTimeout)", "", false, ""},
        {"HKEY_CLASSES_ROOT", R"(Software\Zun\WebService)", "ConnectTimeout", false, ""}, // unknown root
        {"", R"(Software\Zun\WebService)", "ConnectTimeout", false, ""},
    };
    for (const TRegistryCase& c : cases) {
        SCOPED_TRACE(std::string(c.root) + "\\" + c.subKey + " / " + c.valueName);
        // A non-empty start value, so a found key without the value must actively set an empty
        // string.
        QString value = u"unchanged"_s;
        EXPECT_EQ(TRegistry::ReadString(QString::fromUtf8(c.root), QString::fromUtf8(c.subKey),
                                        QString::fromUtf8(c.valueName), &value),
                  c.found);
        EXPECT_EQ(TRegistry::KeyExists(QString::fromUtf8(c.root), QString::fromUtf8(c.subKey)), c.found);
        // For a missing key only the return value is checked; what happens to the output string is
        // left open.
        if (c.found) {
            EXPECT_EQ(value, QString::fromUtf8(c.value));
        }
    }
}

TEST(Registry, MissingFileMeansNoKeysAndTheDefaultFileLiesInCommonAppData)
{
    TTestEnvironment env;
    QString value;
    EXPECT_FALSE(TRegistry::ReadString(u"HKEY_LOCAL_MACHINE"_s, u"Software\\Zun"_s, u"X"_s, &value));
    EXPECT_FALSE(TRegistry::KeyExists(u"HKEY_LOCAL_MACHINE"_s, u"Software\\Zun"_s));

    // Without the override the file is <common app data>/Zun/registry.ini; a Windows-1252 file
    // (not valid UTF-8) is read as such.
    TScopedEnv noOverride("DRAVIK_REGISTRY_FILE", std::nullopt);
    EXPECT_EQ(TRegistry::FileName(), env.CommonAppData() + u"/Zun/registry.ini"_s);
    // In UTF-8 the byte E5 must be followed by continuation bytes, and "r" is none, so decoding
    // falls back to Windows-1252, where E5 is "å". The hex escape ends before "r" because that is
    // no hex digit.
    env.WriteFile(TRegistry::FileName(), "[HKEY_LOCAL_MACHINE\\Software\\Zun]\r\nFarm=G\xE5rd\r\n");
    ASSERT_TRUE(TRegistry::ReadString(u"HKEY_LOCAL_MACHINE"_s, u"Software\\Zun"_s, u"farm"_s, &value));
    EXPECT_EQ(value, u"Gård"_s);
}

TEST(VersionInfo, StringsAndNumbersComeFromTheBuildSettings)
{
    EXPECT_EQ(TVersionInfo::String(u"ProductName"_s), QString::fromUtf8(DRAVIK_PRODUCT_NAME));
    // The description holds non-ASCII letters: it must come through as UTF-8.
    EXPECT_EQ(TVersionInfo::String(u"FileDescription"_s), QString::fromUtf8(DRAVIK_FILE_DESCRIPTION));
    EXPECT_EQ(TVersionInfo::String(u"ProductVersion"_s), QString::fromUtf8(DRAVIK_PRODUCT_VERSION));
    EXPECT_FALSE(TVersionInfo::String(u"ProductName"_s).isEmpty());
    EXPECT_TRUE(TVersionInfo::String(u"CompanyName"_s).isEmpty());
    EXPECT_TRUE(TVersionInfo::String(u"productname"_s).isEmpty()); // names are exact, as in the resource

    // A number that is never set would stay -1 and show up in the comparison with the FileVersion
    // text.
    int major = -1, minor = -1, release = -1, build = -1;
    TVersionInfo::FileVersionNumbers(&major, &minor, &release, &build);
    EXPECT_EQ(TVersionInfo::String(u"FileVersion"_s), u"%1.%2.%3.%4"_s.arg(major).arg(minor).arg(release).arg(build));
    // Minor and release have no check against their own macros; they are covered only through the
    // FileVersion text above.
    EXPECT_EQ(major, DRAVIK_FILE_VERSION_MAJOR);
    EXPECT_EQ(build, DRAVIK_FILE_VERSION_BUILD);
}
