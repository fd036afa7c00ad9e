#include "services/http_exchange.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const std::function<void()>* g_cancel = nullptr; // ends the running exchange
constexpr qint64 kReadBuffer = 1024 * 1024;

// The failure of a reply that finished with an error of the network stack; None for the errors
// Qt derives from an HTTP status (the answer came).
THttpFailure FailureOf(QNetworkReply::NetworkError error, bool answered)
{
    switch (error) {
    case QNetworkReply::NoError: return THttpFailure::None;
    case QNetworkReply::ConnectionRefusedError: return THttpFailure::Refused;
    case QNetworkReply::HostNotFoundError: return THttpFailure::HostNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return THttpFailure::TimedOut;
    case QNetworkReply::SslHandshakeFailedError: return THttpFailure::Certificate;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure: return answered ? THttpFailure::CutOff : THttpFailure::Other;
    default: break;
    }
    // Qt names the HTTP status of an answer by an error of its own (400 too, as an invalid operation).
    return answered && error >= QNetworkReply::ContentAccessDenied ? THttpFailure::None : THttpFailure::Other;
}

// The network stack's cause of a failure without a text of its own, in Swedish where the cause is
// known (the stack says it in English).
QString NetworkErrorDetail(const QNetworkReply& reply)
{
    switch (reply.error()) {
    case QNetworkReply::RemoteHostClosedError: return u"servern stängde förbindelsen utan att svara"_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return u"nätverket går inte att nå"_s;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return u"proxyservern svarar inte"_s;
    case QNetworkReply::ProxyAuthenticationRequiredError: return u"proxyservern kräver inloggning"_s;
    case QNetworkReply::ProtocolUnknownError: return u"adressen börjar inte med http:// eller https://"_s;
    default: return reply.errorString();
    }
}

// The host (and port) a redirect points to, never the rest of its address.
QString RedirectTarget(const QNetworkReply& reply)
{
    const QUrl target = reply.url().resolved(reply.header(QNetworkRequest::LocationHeader).toUrl());
    return target.port() > 0 ? u"%1:%2"_s.arg(target.host()).arg(target.port()) : target.host();
}

} // namespace

namespace HttpExchange {

THttpAnswer Run(QNetworkRequest request, const QByteArray& verb, const QByteArray& body, const TSoapTimeouts& limits,
                const QString& peer)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0); // the phases below are the limits
    // The answer as it stands: Qt unpacks a compressed one without noticing that it was cut off,
    // and without its length, which the check for a cut-off answer below needs.
    request.setRawHeader("Accept-Encoding", "identity");
    const int connectMs = limits.connection > 0 ? limits.connection : TSoapTimeouts::kStackConnection;
    const int sendMs = limits.send > 0 ? limits.send : TSoapTimeouts::kStackSend;
    const int receiveMs = limits.receive > 0 ? limits.receive : TSoapTimeouts::kStackReceive;
    const QDeadlineTimer whole(qint64(connectMs) + sendMs + receiveMs);

    QNetworkAccessManager manager;
    QNetworkReply* reply = verb == "POST" ? manager.post(request, body) : manager.get(request);
    reply->setReadBufferSize(kReadBuffer); // the network is read no faster than the answer is taken
    THttpAnswer answer;
    QString detail;
    QEventLoop loop;
    QTimer phase;
    phase.setSingleShot(true);
    enum { Connecting, Sending, Receiving } state = Connecting;
    const auto startPhase = [&phase, &whole](int ms) {
        phase.start(static_cast<int>(std::clamp<qint64>(whole.remainingTime(), 0, ms)));
    };
    const auto stop = [&answer, reply](THttpFailure why) {
        if (answer.failure == THttpFailure::None)
            answer.failure = why;
        reply->abort();
    };
    const auto receiving = [&] {
        if (state != Receiving) {
            state = Receiving;
            startPhase(receiveMs);
        }
    };
    const auto take = [&] {
        const qint64 size = answer.body.size() + reply->bytesAvailable();
        if (size > limits.answerLimit) {
            stop(THttpFailure::TooLarge);
            return;
        }
        // Room once for an announced answer; one without a length grows as it comes.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > answer.body.capacity())
            answer.body.reserve(std::max(size, length.toLongLong()));
        answer.body += reply->readAll();
    };
    QObject::connect(&phase, &QTimer::timeout, &loop, [&stop] { stop(THttpFailure::TimedOut); });
    const auto sending = [&] {
        if (state == Connecting) {
            state = Sending;
            startPhase(sendMs);
        }
    };
    // The request is out whole when its last byte of body is; Qt tells requestSent once the head is
    // out, while the body may still wait for a peer that does not read it.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > 0)
            sending();
        if (sent > 0 && sent >= body.size())
            receiving();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] {
        if (body.isEmpty())
            receiving();
        else
            sending();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        receiving();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.answerLimit)
            stop(THttpFailure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    const std::function<void()> cancel = [&stop] { stop(THttpFailure::Cancelled); };
    const std::function<void()>* outer = g_cancel;
    g_cancel = &cancel;
    startPhase(connectMs);
    if (!reply->isFinished())
        loop.exec();
    g_cancel = outer;
    phase.stop();
    if (answer.failure == THttpFailure::None && reply->isOpen())
        take();

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.dateHeader = reply->rawHeader("Date");
    if (answer.failure == THttpFailure::None) {
        answer.failure = FailureOf(reply->error(), answer.status != 0);
        detail = NetworkErrorDetail(*reply);
    }
    if (answer.failure == THttpFailure::None && answer.status >= 300 && answer.status < 400) {
        answer.failure = THttpFailure::Redirected;
        detail = RedirectTarget(*reply);
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (answer.failure == THttpFailure::None && length.isValid() && answer.body.size() < length.toLongLong()
        && answer.status != 204 && answer.status != 304)
        answer.failure = THttpFailure::CutOff;
    if (answer.failure == THttpFailure::TooLarge)
        detail = QString::number(limits.answerLimit / (1024 * 1024));
    reply->deleteLater();
    answer.body.squeeze();
    if (answer.failure != THttpFailure::None) {
        answer.body.clear();
        answer.failureText = HttpFailureText(answer.failure, peer, detail);
    }
    return answer;
}

void CancelRunning()
{
    if (g_cancel)
        (*g_cancel)();
}

bool Running()
{
    return g_cancel != nullptr;
}

} // namespace HttpExchange

QString HttpFailureText(THttpFailure failure, const QString& peer, const QString& detail)
{
    const QString retry = u"Försök igen senare; kvarstår felet, kontakta kundsupport."_s;
    switch (failure) {
    case THttpFailure::None: return QString();
    case THttpFailure::Refused:
        return u"Ingen förbindelse med %1: anslutningen nekades. Kontrollera adressen under Inställning "
               "(Kommunikation). "_s.arg(peer)
            + retry;
    case THttpFailure::HostNotFound:
        return u"Ingen förbindelse med %1: namnet hittades inte. Kontrollera att datorn är ansluten till Internet "
               "och adressen under Inställning (Kommunikation)."_s.arg(peer);
    case THttpFailure::TimedOut: return u"Ingen förbindelse med %1: tidsgränsen överskreds. "_s.arg(peer) + retry;
    case THttpFailure::Certificate:
        return u"Ingen förbindelse med %1: serverns certifikat godtogs inte. Kontrollera att datorns datum och tid "
               "stämmer. "_s.arg(peer)
            + retry;
    case THttpFailure::CutOff:
        return u"Svaret från %1 bröts av innan det var komplett och har inte använts. "_s.arg(peer) + retry;
    case THttpFailure::TooLarge:
        return u"Svaret från %1 är större än %2 MB och har inte tagits emot. Kontakta kundsupport."_s.arg(peer, detail);
    case THttpFailure::Redirected:
        return u"Svaret från %1 hänvisade vidare till en annan adress ('%2'). Hänvisningen följdes inte och inga "
               "inloggningsuppgifter skickades dit. Kontrollera adressen under Inställning (Kommunikation) eller "
               "kontakta kundsupport."_s.arg(peer, detail);
    case THttpFailure::Cancelled:
        return u"Kommunikationen med %1 avbröts. Inget svar har tagits emot; listan och filerna är som förut."_s.arg(
            peer);
    case THttpFailure::Other: break;
    }
    return u"Ingen förbindelse med %1: %2. Kontrollera att datorn är ansluten till Internet. "_s.arg(peer, detail)
        + retry;
}
