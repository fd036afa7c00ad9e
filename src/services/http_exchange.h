#pragma once

// One HTTP exchange of the service clients (TSoapClient, CoApiProxyService), synchronously through
// a local event loop that also serves the window, so that the dialog's "Avbryt" can end it.
//
// Its limits (TSoapTimeouts): the connection time-out bounds the time until the request starts to
// go out, the send time-out the time until it is out whole, the receive time-out the time until the
// whole answer is in; the exchange as a whole is bounded by the sum of the three, however slowly an
// answer trickles in. An answer larger than the size limit is refused as soon as it is announced or
// read that far. A redirect is never followed (every request of this program carries credentials or
// a session token) but reported. The answer is asked for uncompressed, so that its announced length
// holds; an answer that ends before it is a failure.
// Every failure is one Swedish text (HttpFailureText) that tells the farmer what to do.

#include "services/soap_client.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

enum class THttpFailure {
    None,
    Refused,      // nobody listens at the address
    HostNotFound, // the name lookup failed
    TimedOut,
    Certificate, // the server's certificate was refused
    CutOff,      // the answer ended before it was whole
    TooLarge,
    Redirected,
    Cancelled, // "Avbryt"
    Other,
};

struct THttpAnswer
{
    int status = 0;
    QByteArray body;
    THttpFailure failure = THttpFailure::None;
    QString failureText;   // empty when the answer came whole
    QByteArray dateHeader; // the server's "Date" header, when an answer came
};

namespace HttpExchange {

// Posts (verb "POST") or gets the request; the answer's body is read as it comes, once.
// peer names the other side in the failure text.
THttpAnswer Run(QNetworkRequest request, const QByteArray& verb, const QByteArray& body, const TSoapTimeouts& limits,
                const QString& peer);
// Ends the running exchange at once with THttpFailure::Cancelled; nothing when none runs.
void CancelRunning();
bool Running();

} // namespace HttpExchange

// The message for a failure of an exchange with the peer ("server 'host'", "webb-service 'address'");
// detail is the network stack's own text for a cause without a text of its own, the other host of a
// redirect, or the size limit in MB.
QString HttpFailureText(THttpFailure failure, const QString& peer, const QString& detail = QString());
