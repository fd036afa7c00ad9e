#pragma once

#include "services/soap_client.h"

#include <QList>
#include <QString>

// The data service's operations as both methods call them, and the work files they leave in the
// data folder.
namespace ZunService {

inline const QString kReceiptFile = QStringLiteral("baweb.ret");
inline const QString kErrorFile = QStringLiteral("baweb.err");

// The service's XML namespace (a build setting).
QString Namespace();
QList<Soap::TParam> Credentials(const QString& userId, const QString& password);
// The parameters of badbwebstp004, which both sends and fetches.
QList<Soap::TParam> TransferParams(const QString& userId, const QString& password, const QString& inFileName,
                                   const QString& outFileName, const QString& data, int function);
// One line: the text in Windows-1252 followed by CR LF. Raises ESoapError when it cannot be written.
void SaveServiceText(const QString& text, const QString& path);

} // namespace ZunService
