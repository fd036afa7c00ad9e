/*
 * Turns a base address, a path and lists of "Name: value" texts into one HTTP exchange and gives
 * its outcome back as JSON text. Get and Post both end in Send, which builds the address with
 * RequestUrl, adds the headers, runs HttpExchange and hands status and body to Answer. Texts that
 * cannot be split and failed exchanges raise EApiProxyError, so a returned text means that the
 * server answered. The object keeps only its time-outs between calls.
 */
#include "web_api/api_proxy_service.h"

#include "json/json.h"
#include "services/http_exchange.h"
#include "services/zun_ws.h"

#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

// "Name: value" split at the first ":" (blanks around both parts removed); false without a ":"
// or a name.
bool SplitText(const QString& text, QString* name, QString* value)
{
    const qsizetype colon = text.indexOf(u':');
    // Only the first ":" splits, so "a: b:c" gives "a" and "b:c"; a ":" in first place has no name
    // before it.
    if (colon <= 0)
        return false;
    *name = text.left(colon).trimmed();
    *value = text.mid(colon + 1).trimmed();
    return !name->isEmpty();
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

CoApiProxyService::CoApiProxyService()
    : CoApiProxyService(TZunWS::ReadTimeouts())
{}

CoApiProxyService::CoApiProxyService(const TSoapTimeouts& timeouts)
    : m_timeouts(timeouts)
{}

QStringList CoApiProxyService::NewTextArray(int count)
{
    // A negative count gives an empty list.
    return QStringList(std::max(count, 0), QString());
}

void CoApiProxyService::SetArrayElement(QStringList& array, int index, const QString& text)
{
    if (index < 0 || index >= array.size())
        throw EApiProxyError(u"Index %1 utanför fältet (%2 element)"_s.arg(index).arg(array.size()));
    array[index] = text;
}

QString CoApiProxyService::JoinAddress(const QString& baseUri, const QString& path)
{
    QString base = baseUri.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QString rest = path.trimmed();
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return base + u'/' + rest;
}

QUrl CoApiProxyService::RequestUrl(const QString& baseUri, const QString& path, const QStringList* parameters)
{
    const QString address = JoinAddress(baseUri, path);
    QUrl url(address, QUrl::StrictMode);
    // A relative address or one without a host can pass isValid, so scheme and host are tested
    // too.
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty())
        throw EApiProxyError(u"Ogiltig adress till webb-service: '%1'"_s.arg(address));
    if (parameters && !parameters->isEmpty()) {
        QStringList items;
        for (const QString& text : *parameters) {
            QString name, value;
            if (!SplitText(text, &name, &value))
                throw EApiProxyError(u"Ogiltig parameter till webb-service: '%1'"_s.arg(text));
            // Both parts are encoded, so a "&" or "=" inside a value cannot split the query;
            // "startDate: 2024-03-01" becomes "startDate=2024-03-01".
            items << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        }
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
    }
    return url;
}

QString CoApiProxyService::Answer(int status, const QString& body)
{
    const QString trimmed = body.trimmed();
    QString bodyText = u"null"_s;
    if (TJsonBase::IsJsonText(trimmed)) {
        bodyText = trimmed;
    } else if (!trimmed.isEmpty()) {
        TJsonValue value;
        // The untrimmed body is encoded, so blanks around plain text are kept.
        value.SetText(body);
        bodyText = value.WriteText();
    }
    // The body goes in last: a "%1" inside it is then not taken for a placeholder.
    return u"{\"httpStatus\":%1,\"Body\":%2}"_s.arg(status).arg(bodyText);
}

QString CoApiProxyService::Get(const QString& baseUri, const QString& path, const QStringList* headers,
                               const QStringList* parameters) const
{
    return Send("GET", baseUri, path, headers, parameters, QByteArray());
}

QString CoApiProxyService::Post(const QString& baseUri, const QString& path, const QStringList* headers,
                                const QStringList* parameters, const QString& body) const
{
    return Send("POST", baseUri, path, headers, parameters, body.toUtf8());
}

QString CoApiProxyService::Send(const QByteArray& verb, const QString& baseUri, const QString& path,
                                const QStringList* headers, const QStringList* parameters, const QByteArray& body) const
{
    const QUrl url = RequestUrl(baseUri, path, parameters);
    // This form goes into error texts, so it leaves out the query and the user information.
    const QString address = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    QNetworkRequest request(url);
    if (headers) {
        for (const QString& text : *headers) {
            // The error text names the address and not the header, whose value may be the token.
            QString name, value;
            // A value that came from a peer (the token) never adds a header of its own.
            if (!SplitText(text, &name, &value) || HasLineBreak(text))
                throw EApiProxyError(u"Ogiltigt huvud till webb-service '%1'"_s.arg(address));
            request.setRawHeader(name.toUtf8(), value.toUtf8());
        }
    }
    // Set after the caller's headers, so it replaces a content type given among them.
    if (verb == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const THttpAnswer answer = HttpExchange::Run(request, verb, body, m_timeouts, u"webb-service '%1'"_s.arg(address));
    if (answer.failure != THttpFailure::None)
        throw EApiProxyError(answer.failureText);
    return Answer(answer.status, QString::fromUtf8(answer.body));
}
