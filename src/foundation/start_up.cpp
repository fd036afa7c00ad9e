#include "foundation/start_up.h"

#include "foundation/utils.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ParseTestMode(const QStringList& arguments)
{
    return arguments.size() == 2 && arguments.at(1).toUpper() == QLatin1String("/TEST");
}

QString SetDamagedFileAside(const QString& fileName)
{
    const QString base = fileName + QStringLiteral(".damaged-")
        + TClock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(fileName, target))
        return QString();
    return target;
}

QString ReportDamagedFile(const QString& fileName)
{
    const QString aside = SetDamagedFileAside(fileName);
    QString text =
        QStringLiteral("Filen \"%1\" är skadad och kunde inte läsas.\r").arg(QDir::toNativeSeparators(fileName));
    if (aside.isEmpty())
        text += QStringLiteral("Den kunde inte flyttas undan och ligger kvar som den var.");
    else
        text += QStringLiteral("Den har sparats undan som \"%1\".").arg(QDir::toNativeSeparators(aside));
    ShowMessageDialog(text, TMsgDlgType::Warning, TMsgDlgBtn::OK);
    return aside;
}
