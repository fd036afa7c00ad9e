/*
 * Supplies what both transfer methods share: the namespace, the parameter lists of the SOAP calls
 * and the writing of returned text to a work file.
 */
#include "services/zun_service.h"

#include "build_config.h"
#include "platform/code_page.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace ZunService {

QString Namespace()
{
    return QString::fromLatin1(DRAVIK_SERVICE_NAMESPACE);
}

QList<Soap::TParam> Credentials(const QString& userId, const QString& password)
{
    return {{u"UID"_s, userId}, {u"PWD"_s, password, true}};
}

QList<Soap::TParam> TransferParams(const QString& userId, const QString& password, const QString& inFileName,
                                   const QString& outFileName, const QString& data, int function)
{
    QList<Soap::TParam> params = Credentials(userId, password);
    // The credentials come first, and the function number travels as decimal text.
    params << Soap::TParam{u"strInFileName"_s, inFileName} << Soap::TParam{u"strOutFileName"_s, outFileName}
           << Soap::TParam{u"strData"_s, data} << Soap::TParam{u"SCRNR"_s, QString::number(function)};
    return params;
}

void SaveServiceText(const QString& text, const QString& path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(TCodePage::FromUnicode(text) + "\r\n") < 0 || !file.commit())
        throw ESoapError(u"Kan inte skriva %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace ZunService
