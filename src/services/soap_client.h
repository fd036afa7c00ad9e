#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

// A failed service call: the SOAP fault's faultstring, or a transport error naming the host and the
// cause. The text is what the user is shown after MapServiceError; it never holds a parameter's value.
class ESoapError : public std::runtime_error
{
public:
    explicit ESoapError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// SOAP 1.1 document/literal messages: the body element is named after the operation in the
// service's namespace, with one child per parameter in the declared order, qualified with the same
// namespace. The result is found by namespace URI and local name, never by prefix.
namespace Soap {

struct TParam
{
    QString name;
    QString value;
};

QByteArray Envelope(const QString& serviceNamespace, const QString& operation, const QList<TParam>& params);
// namespace + "/" + operation
QString Action(const QString& serviceNamespace, const QString& operation);

// The text of <operation>Result inside <operation>Response, read without recursion. A Fault body
// raises ESoapError with its faultstring; a body that is neither, or a result that holds child
// elements (a result is a text), raises ESoapError naming the host.
QString ReadResult(const QByteArray& body, const QString& serviceNamespace, const QString& operation,
                   const QString& host);
// The faultstring of a Fault body; false when the body is no SOAP fault.
bool ReadFault(const QByteArray& body, QString* faultString);

} // namespace Soap

// Time-outs in milliseconds; 0 leaves the stack's own.
struct TSoapTimeouts
{
    int connection = 300000;
    int send = 300000;
    int receive = 300000;

    // Qt measures one time-out for a request without progress, whether it is connecting, sending
    // or waiting for the answer; the longest of the three set ones bounds every phase (0: none).
    int TransferTimeout() const { return std::max({connection, send, receive}); }
};

// Posts SOAP requests to one endpoint, synchronously through a local event loop. TLS certificates
// are verified by the network stack; plain http is accepted.
class TSoapClient
{
public:
    TSoapClient(const QUrl& endpoint, const QString& serviceNamespace, const TSoapTimeouts& timeouts);
    // The operation's result text; raises ESoapError.
    QString Call(const QString& operation, const QList<Soap::TParam>& params) const;

private:
    QUrl m_endpoint;
    QString m_namespace;
    TSoapTimeouts m_timeouts;
};
