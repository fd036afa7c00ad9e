/*
 * Answers loopback HTTP requests through a caller-supplied handler and builds SOAP reply bodies
 * for it. The constructor starts listening and hooks each new connection to Serve, which collects
 * bytes until a request is complete, records it, calls the handler and writes its answer.
 * Everything is driven by Qt signals, so the thread that owns the server must run an event loop
 * for requests to be answered.
 */
#include "fake_http_server.h"

#include <QTcpSocket>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

TFakeHttpServer::TFakeHttpServer(THandler handler)
    : m_handler(std::move(handler))
{
    // Listening starts here, so serverPort() gives the URL methods a real port right after
    // construction.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString TFakeHttpServer::Url() const
{
    return u"http://127.0.0.1:%1/dorvoservice.asmx"_s.arg(m_server.serverPort());
}

QString TFakeHttpServer::BaseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort());
}

QByteArray TFakeHttpServer::TRequest::Header(const QByteArray& name) const
{
    // mid(1) skips the request line, whose target may itself contain a colon; trimming removes the
    // '\r' left by splitting at '\n'.
    for (const QByteArray& line : head.split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

void TFakeHttpServer::Serve(QTcpSocket* socket)
{
    // Waits until the headers and Content-Length bytes of body have come.
    QByteArray data = socket->property("data").toByteArray() + socket->readAll();
    // A request may arrive in pieces, so the bytes so far stay on the socket, separate for each
    // connection, until the next readyRead.
    socket->setProperty("data", data);
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    TRequest request;
    request.head = data.left(end);
    const QList<QByteArray> requestLine = request.head.split('\r').first().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (const QByteArray& line : request.head.split('\n')) {
        const QByteArray l = line.trimmed();
        const qsizetype colon = l.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = l.left(colon).trimmed().toLower();
        const QByteArray value = l.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "soapaction")
            request.soapAction = value;
        else if (name == "content-type")
            request.contentType = value;
    }
    // The 4 is the blank-line separator: with end at 120 and a Content-Length of 50, 174 bytes
    // must be present.
    if (data.size() < end + 4 + length)
        return;
    request.body = data.mid(end + 4, length);
    // Stored before the handler runs, so Requests() already includes the current request inside
    // it.
    m_requests << request;
    const TResponse response = m_handler(request);
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + (response.status == 200 ? " OK" : " Error");
    reply += "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
    socket->write(reply);
    // Closes only after the pending reply is written; the disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
}

QByteArray SoapResponse(const QString& ns, const QString& operation, const QString& result)
{
    const QString env = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(env, u"s"_s);
    xml.writeNamespace(ns, u"r"_s); // a prefix of the peer's own choosing
    xml.writeStartElement(env, u"Envelope"_s);
    xml.writeStartElement(env, u"Body"_s);
    xml.writeStartElement(ns, operation + u"Response"_s);
    xml.writeTextElement(ns, operation + u"Result"_s, result);
    // Closes every element still open, from Response out to Envelope.
    xml.writeEndDocument();
    return bytes;
}

QByteArray SoapFault(const QString& faultString)
{
    const QString env = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(env, u"soap"_s);
    xml.writeStartElement(env, u"Envelope"_s);
    xml.writeStartElement(env, u"Body"_s);
    xml.writeStartElement(env, u"Fault"_s);
    // The prefix in this text must match the one declared for the envelope namespace above, since
    // the writer does not check text content.
    xml.writeTextElement(u"faultcode"_s, u"soap:Server"_s);
    xml.writeTextElement(u"faultstring"_s, faultString);
    xml.writeEndDocument();
    return bytes;
}
