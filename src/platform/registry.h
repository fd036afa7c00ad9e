#pragma once

#include <QString>

// Read-only stand-in for the Windows registry: an INI-style file whose section names are full key
// paths ("[HKEY_LOCAL_MACHINE\Software\Zun\WebService]") and whose entries are value names.
// The file is $DRAVIK_REGISTRY_FILE, else <common app data>/Zun/registry.ini; a missing file
// means no keys. Key paths and value names compare without regard to letter case, as on Windows.
class TRegistry
{
public:
    static QString FileName();
    // root: "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER" or "HKEY_USERS"; subKey: the path below the
    // root, with or without a leading "\". False when the key does not exist (or the root is
    // unknown); a missing value of an existing key reads as an empty text and gives true.
    static bool ReadString(const QString& root, const QString& subKey, const QString& valueName, QString* value);
    // Whether the key exists.
    static bool KeyExists(const QString& root, const QString& subKey);
};
