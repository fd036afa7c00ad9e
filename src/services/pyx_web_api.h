#pragma once

// The client of the test-milking web API. TPyxWebApiEvent is one kind of HTTP exchange over the
// API proxy service (CoApiProxyService); TPyxWebApiTestMilking authenticates with the user
// identity and password of the settings, keeps the token, and asks for a herd's departures,
// dry-offs and individual milkings between two dates. Its results are HTTP statuses (the caller
// turns them into messages) and, after a query answered with 200, the answer as a JSON document
// whose records lie under "Body". Every call is synchronous.
//
// The password is sent in the authentication's body and nowhere else: the stored request text
// of that exchange has it masked, and no error text holds it.

#include "services/api_proxy_service.h"
#include "services/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One kind of exchange: the address, the request's header and parameter texts ("Name: value"),
// the body of a post and the proxy's answer of the last call.
class TPyxWebApiEvent
{
public:
    // Clears every text and array and creates the proxy.
    TPyxWebApiEvent();
    ~TPyxWebApiEvent();
    TPyxWebApiEvent(const TPyxWebApiEvent&) = delete;
    TPyxWebApiEvent& operator=(const TPyxWebApiEvent&) = delete;

    void NewHeaders(int count);
    void SetHeader(int index, const QString& text);
    void FreeHeaders();
    void NewParameters(int count);
    void SetParameter(int index, const QString& text);
    void FreeParameters();
    const std::optional<QStringList>& Headers() const { return m_headers; }
    const std::optional<QStringList>& Parameters() const { return m_parameters; }

    // Clear the response (a get also the request body) and store the proxy's answer. True; a
    // failing call raises (EApiProxyError).
    bool DoGet();
    bool DoPost();

    QString BaseURI;
    QString Path;
    QString RequestBody;
    QString Response;

private:
    std::unique_ptr<CoApiProxyService> m_proxy;
    std::optional<QStringList> m_headers;    // none until NewHeaders
    std::optional<QStringList> m_parameters; // none until NewParameters
};

class TPyxWebApiBase
{
public:
    virtual ~TPyxWebApiBase() = default;

    QString Token;        // empty until an authentication succeeds
    QString LastRequest;  // the authentication's with the password masked
    QString LastResponse; // the proxy's answer of the last exchange
};

class TPyxWebApiTestMilking : public TPyxWebApiBase
{
public:
    static constexpr const char* kAuthenticatePath = "v1/Authenticate";
    static constexpr const char* kDeparturePath = "/v1/Departure/";
    static constexpr const char* kDryOffPath = "/v1/DryOff/";
    static constexpr const char* kMilkingPath = "/v1/Milking/";

    // The base address is the build's default until the caller sets it.
    TPyxWebApiTestMilking();

    // The status of the answer; 200 sets the token from "Body"/"token", any other status empties
    // it; an answer that cannot be read (or a 200 whose body is no object) gives 404 and leaves
    // the token as it was. A transport failure raises.
    int Authenticate(const QString& userId, const QString& password);
    // The herd's records from start to end (both "yyyy-mm-dd"), sent with the token. 200 keeps
    // the whole answer in the query's document, any other status clears it. An answer that is not
    // JSON raises, as does a transport failure.
    int GetDepartures(int herd, const QDate& start, const QDate& end);
    int GetDryOffs(int herd, const QDate& start, const QDate& end);
    int GetMilkings(int herd, const QDate& start, const QDate& end);

    TJson& Departures() { return m_departures; }
    TJson& DryOffs() { return m_dryOffs; }
    TJson& Milkings() { return m_milkings; }
    // The exchanges (their request texts and answers after a call).
    const TPyxWebApiEvent& AuthenticateEvent() const { return m_authenticate; }
    const TPyxWebApiEvent& DepartureEvent() const { return m_departure; }
    const TPyxWebApiEvent& DryOffEvent() const { return m_dryOff; }
    const TPyxWebApiEvent& MilkingEvent() const { return m_milking; }

    QString BaseURI;
    QString Path; // of the last exchange

private:
    int Query(TPyxWebApiEvent& event, TJson& document, const char* path, int herd, const QDate& start,
              const QDate& end);

    TPyxWebApiEvent m_authenticate;
    TPyxWebApiEvent m_departure;
    TPyxWebApiEvent m_dryOff;
    TPyxWebApiEvent m_milking;
    TJson m_departures;
    TJson m_dryOffs;
    TJson m_milkings;
};
