#pragma once

// The API proxy service through which the test-milking web API is called: one HTTP exchange per
// call (HttpExchange, with its limits; a redirect is reported, never followed). The address is the base address and the path
// joined with exactly one "/"; header texts "Name: value" become HTTP headers, parameter texts
// "name: value" percent-encoded query parameters; a post sends its body as JSON. Every answer,
// whatever its status, comes back as the JSON text
//   {"httpStatus":<status>,"Body":<body>}
// with the status first and the body as it came when it is JSON, null when it is empty and a JSON
// string otherwise. TLS certificates are verified by the network stack; plain http is accepted
// (a service on this machine). A failure of the exchange (no connection, a refused certificate, a
// time-out, a cut-off or too large answer, a redirect, "Avbryt") raises EApiProxyError with its
// Swedish text naming the address; it never holds a header's or the body's value.

#include "foundation/utils.h"
#include "services/soap_client.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class EApiProxyError : public EDravikError
{
    using EDravikError::EDravikError;
};

class CoApiProxyService
{
public:
    // The time-outs of the data service's registry key (TZunWS::ReadTimeouts).
    CoApiProxyService();
    explicit CoApiProxyService(const TSoapTimeouts& timeouts);

    // headers and parameters may be null (an array never created).
    QString Get(const QString& baseUri, const QString& path, const QStringList* headers,
                const QStringList* parameters) const;
    QString Post(const QString& baseUri, const QString& path, const QStringList* headers, const QStringList* parameters,
                 const QString& body) const;
    // An array of count empty texts.
    static QStringList NewTextArray(int count);
    // Raises EApiProxyError for an index outside the array.
    static void SetArrayElement(QStringList& array, int index, const QString& text);

    // The base address and the path with exactly one "/" between them.
    static QString JoinAddress(const QString& baseUri, const QString& path);
    // The address with the parameters as its query; raises EApiProxyError for a parameter text
    // without ":" or an address that is not a valid http or https address.
    static QUrl RequestUrl(const QString& baseUri, const QString& path, const QStringList* parameters);
    // The answer text of a status and a response body.
    static QString Answer(int status, const QString& body);

private:
    QString Send(const QByteArray& verb, const QString& baseUri, const QString& path, const QStringList* headers,
                 const QStringList* parameters, const QByteArray& body) const;

    TSoapTimeouts m_timeouts;
};
