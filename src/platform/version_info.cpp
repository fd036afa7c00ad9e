/*
 * Hands out the product and file version details fixed in the build configuration, as text by name
 * or as four numbers.
 */
#include "platform/version_info.h"

#include "build_config.h"

QString TVersionInfo::String(const QString& name)
{
    // Names must match exactly, including letter case; others give a null QString.
    if (name == QLatin1String("ProductName"))
        return QString::fromUtf8(DRAVIK_PRODUCT_NAME);
    if (name == QLatin1String("FileDescription"))
        return QString::fromUtf8(DRAVIK_FILE_DESCRIPTION);
    if (name == QLatin1String("ProductVersion"))
        return QString::fromUtf8(DRAVIK_PRODUCT_VERSION);
    if (name == QLatin1String("FileVersion"))
        return QString::fromUtf8(DRAVIK_FILE_VERSION);
    return {};
}

void TVersionInfo::FileVersionNumbers(int* major, int* minor, int* release, int* build)
{
    *major = DRAVIK_FILE_VERSION_MAJOR;
    *minor = DRAVIK_FILE_VERSION_MINOR;
    *release = DRAVIK_FILE_VERSION_RELEASE;
    *build = DRAVIK_FILE_VERSION_BUILD;
}
