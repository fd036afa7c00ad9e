#include "services/soap_client.h"

#include "services/http_exchange.h"

#include <QLocale>
#include <QNetworkRequest>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

const QString kEnvelopeNs = u"http://schemas.xmlsoap.org/soap/envelope/"_s;

// Moves the reader to the next start element named (ns, localName); false at the end of the
// document or at an XML error.
bool FindElement(QXmlStreamReader& xml, const QString& ns, const QString& localName)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == ns && xml.name() == localName)
            return true;
    }
    return false;
}

// The text of the current element, read without recursion: its characters (entities resolved,
// CDATA included; comments and processing instructions skipped) up to its end. False when it holds
// a child element, which a text result or a fault text cannot, or when the XML breaks off.
bool ReadTextOnly(QXmlStreamReader& xml, QString* text)
{
    QString out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            out += xml.text();
        } else if (xml.isEndElement()) {
            *text = out;
            return true;
        } else if (xml.isStartElement()) {
            return false;
        }
    }
    return false;
}

} // namespace

namespace Soap {

QByteArray Envelope(const QString& serviceNamespace, const QString& operation, const QList<TParam>& params)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(kEnvelopeNs, u"soap"_s);
    xml.writeStartElement(kEnvelopeNs, u"Envelope"_s);
    xml.writeStartElement(kEnvelopeNs, u"Body"_s);
    xml.writeDefaultNamespace(serviceNamespace);
    xml.writeStartElement(serviceNamespace, operation);
    for (const TParam& param : params) {
        xml.writeStartElement(serviceNamespace, param.name);
        // A CR is written as a character reference: a parser turns a CR LF as it stands into LF.
        const QStringList parts = param.value.split(u'\r');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                xml.writeEntityReference(u"#13"_s);
            xml.writeCharacters(parts[i]);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString Action(const QString& serviceNamespace, const QString& operation)
{
    return serviceNamespace + u'/' + operation;
}

QString Redacted(const QString& text, const QString& secret)
{
    if (secret.trimmed().isEmpty())
        return text;
    QString escaped = secret;
    escaped.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    QString formEncoded = percent; // as an HTML form sends it, a space as "+"
    formEncoded.replace(u"%20"_s, u"+"_s);
    QString result = text;
    // A peer may change the letter case (of the text or of the percent-encoding's digits).
    for (const QString& form : {secret, escaped, percent, formEncoded})
        result.replace(form, u"********"_s, Qt::CaseInsensitive);
    return result;
}

bool ReadFault(const QByteArray& body, QString* faultString)
{
    QXmlStreamReader xml(body);
    if (!FindElement(xml, kEnvelopeNs, u"Fault"_s))
        return false;
    // faultstring is unqualified in SOAP 1.1; some stacks qualify it anyway.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"faultstring"_s) {
            // A fault text that is no text counts as a fault without one.
            if (!ReadTextOnly(xml, faultString))
                *faultString = QString();
            return true;
        }
        xml.skipCurrentElement();
    }
    *faultString = QString();
    return true;
}

QString ReadResult(const QByteArray& body, const QString& serviceNamespace, const QString& operation,
                   const QString& host)
{
    QString fault;
    if (ReadFault(body, &fault))
        throw ESoapError(fault, true);
    QXmlStreamReader xml(body);
    if (!FindElement(xml, serviceNamespace, operation + u"Response"_s))
        throw ESoapError(u"Ogiltigt svar från server '%1'"_s.arg(host));
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == serviceNamespace && xml.name() == QString(operation + u"Result"_s)) {
            QString result;
            if (!ReadTextOnly(xml, &result))
                throw ESoapError(u"Ogiltigt svar från server '%1'"_s.arg(host));
            while (!xml.atEnd() && !xml.hasError()) // the rest of the envelope must be whole too
                xml.readNext();
            if (xml.hasError())
                throw ESoapError(u"Ogiltigt svar från server '%1'"_s.arg(host));
            return result;
        }
        xml.skipCurrentElement();
    }
    if (xml.hasError())
        throw ESoapError(u"Ogiltigt svar från server '%1'"_s.arg(host));
    return QString(); // a null result
}

QDateTime HttpDate(const QByteArray& header)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT", the one form HTTP/1.1 servers send.
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(header.trimmed()),
                                             u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace Soap

TSoapClient::TSoapClient(const QUrl& endpoint, const QString& serviceNamespace, const TSoapTimeouts& timeouts)
    : m_endpoint(endpoint)
    , m_namespace(serviceNamespace)
    , m_timeouts(timeouts)
{}

QString TSoapClient::Call(const QString& operation, const QList<Soap::TParam>& params) const
{
    const QString host = m_endpoint.host();
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"text/xml; charset=utf-8"_s);
    request.setRawHeader("SOAPAction", '"' + Soap::Action(m_namespace, operation).toUtf8() + '"');
    const THttpAnswer answer = HttpExchange::Run(request, "POST", Soap::Envelope(m_namespace, operation, params),
                                                 m_timeouts, u"server '%1'"_s.arg(host));
    const auto redacted = [&params](QString text) {
        for (const Soap::TParam& param : params) {
            if (param.secret)
                text = Soap::Redacted(text, param.value);
        }
        return text;
    };
    m_serverDate = Soap::HttpDate(answer.dateHeader);
    if (answer.failure != THttpFailure::None)
        throw ESoapError(redacted(answer.failureText));
    QString fault;
    if (Soap::ReadFault(answer.body, &fault))
        throw ESoapError(redacted(fault), true);
    if (answer.status != 200)
        throw ESoapError(u"Server '%1' svarade med HTTP-status %2"_s.arg(host).arg(answer.status));
    return Soap::ReadResult(answer.body, m_namespace, operation, host);
}
