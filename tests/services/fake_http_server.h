#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include <functional>

// A tiny HTTP server on loopback for the client tests: one request per connection, answered by a
// handler from the request's SOAPAction header and body. The port is chosen free by the system.
class TFakeHttpServer
{
public:
    struct TRequest
    {
        QByteArray head; // request line and headers
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray soapAction;
        QByteArray contentType;
        QByteArray body;
        // The value of a header (name without regard to letter case); null when absent.
        QByteArray Header(const QByteArray& name) const;
    };
    struct TResponse
    {
        int status = 200;
        QByteArray body;
    };
    using THandler = std::function<TResponse(const TRequest&)>;

    explicit TFakeHttpServer(THandler handler);
    QString Url() const;     // "http://127.0.0.1:port/dorvoservice.asmx"
    QString BaseUrl() const; // "http://127.0.0.1:port"
    const QList<TRequest>& Requests() const { return m_requests; }

private:
    void Serve(class QTcpSocket* socket);

    QTcpServer m_server;
    THandler m_handler;
    QList<TRequest> m_requests;
};

// A SOAP 1.1 response envelope with <operation>Result text in the namespace.
QByteArray SoapResponse(const QString& ns, const QString& operation, const QString& result);
QByteArray SoapFault(const QString& faultString);
