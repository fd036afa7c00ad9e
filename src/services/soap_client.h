#pragma once

#include "foundation/utils.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <stdexcept>

// A failed service call: the SOAP fault's faultstring (IsFault), or a failure of the communication
// naming the host and the cause. The text is what the user is shown after MapServiceError; it never
// holds a secret parameter's value.
class ESoapError : public std::runtime_error
{
public:
    explicit ESoapError(const QString& message, bool fault = false)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_fault(fault)
    {}
    const QString& Message() const { return m_message; }
    // The service answered with a SOAP fault (as against a cut-off, malformed or missing answer).
    bool IsFault() const { return m_fault; }

private:
    QString m_message;
    bool m_fault;
};

// SOAP 1.1 document/literal messages: the body element is named after the operation in the
// service's namespace, with one child per parameter in the declared order, qualified with the same
// namespace. The result is found by namespace URI and local name, never by prefix.
namespace Soap {

struct TParam
{
    QString name;
    QString value;
    bool secret = false; // the password: never in a text shown or written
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
// The text with every occurrence of the secret (as it stands, XML-escaped, percent- or form-encoded,
// in any letter case, as a peer may echo it) replaced by asterisks; a blank secret changes nothing.
QString Redacted(const QString& text, const QString& secret);
// The time of an HTTP "Date" header (UTC); null when the text is not one.
QDateTime HttpDate(const QByteArray& header);

} // namespace Soap

// The limits of one exchange (see http_exchange.h): the time-outs in milliseconds, 0 leaving the
// network stack's usual one, and the largest answer taken, in bytes.
struct TSoapTimeouts
{
    static constexpr int kStackConnection = 60000;
    static constexpr int kStackSend = 30000;
    static constexpr int kStackReceive = 30000;
    static constexpr qint64 kDefaultAnswerLimit = ::kDefaultAnswerLimit;

    int connection = 300000;
    int send = 300000;
    int receive = 300000;
    qint64 answerLimit = kDefaultAnswerLimit;
};

// Posts SOAP requests to one endpoint through HttpExchange. TLS certificates are verified by the
// network stack; plain http is accepted. The text of an ESoapError never holds a secret parameter.
class TSoapClient
{
public:
    TSoapClient(const QUrl& endpoint, const QString& serviceNamespace, const TSoapTimeouts& timeouts);
    // The operation's result text; raises ESoapError (a failure of the exchange, a fault, an HTTP
    // status other than 200, an answer that is no well-formed result).
    QString Call(const QString& operation, const QList<Soap::TParam>& params) const;
    // The server's clock as its last answer's "Date" header gave it (UTC); null without one.
    const QDateTime& ServerDate() const { return m_serverDate; }

private:
    QUrl m_endpoint;
    QString m_namespace;
    TSoapTimeouts m_timeouts;
    mutable QDateTime m_serverDate;
};
