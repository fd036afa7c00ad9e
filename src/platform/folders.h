#pragma once

#include <QString>

// Stand-in for the Windows shell's special folders. The environment overrides exist so that
// tests and scripts can point the program at a folder of their own.
class TFolders
{
public:
    // Shell folder numbers the program asks for.
    static constexpr int CommonAppDataId = 35; // CSIDL_COMMON_APPDATA
    static constexpr int ProgramFilesId = 38;  // CSIDL_PROGRAM_FILES

    // $DRAVIK_COMMON_APPDATA, else the generic data location (~/.local/share). No trailing separator.
    static QString CommonAppData();
    // $DRAVIK_PROGRAM_FILES, else /opt. No trailing separator.
    static QString ProgramFiles();
    // The folder of a shell folder number; empty for a number this platform does not know.
    static QString SpecialFolder(int folderId);
    // Common application data + "/Zun/Dravik", native separators, no trailing separator.
    static QString DataFolder();
    // Per-user configuration folder of the program (~/.config/Zun/Dravik), for the protection key.
    static QString UserConfigFolder();
};
