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

#include "json/json.h"
#include "web_api/api_proxy_service.h"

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

// A query's answer as the proxy wraps it ({"httpStatus":…,"Body":…}), read once and kept as its
// text: the status, and the texts of the records when "Body" is an array. Each record is parsed
// on its own by whoever reads it, so that a large answer is never held as a tree of all its
// records at once. The rules are those of the JSON model: the first pair of a name counts
// (ignoring letter case), the pairs after "httpStatus" 404 are not read, nesting deeper than
// TJsonBase::kMaxNesting is refused.
class TWebApiAnswer
{
public:
    // Reads the text; raises EJsonError (and keeps nothing) when it is no JSON object or a part
    // other than a record cannot be read.
    void Read(const QString& text);
    void Clear();
    bool IsEmpty() const { return m_text.isEmpty(); }
    // "httpStatus" (0 when absent).
    int Status() const { return m_status; }
    // The record texts of an array "Body"; empty for any other body.
    const QList<QStringView>& Records() const { return m_records; }
    // Whether "Body" was a list (of records, or empty "[]").
    bool BodyIsList() const { return m_bodyIsList; }
    // The whole answer parsed as a document (none when the answer is empty); raises EJsonError.
    void ToDocument(TJson& document) const;

private:
    void ReadPairs();

    QString m_text;
    int m_status = 0;
    QList<QStringView> m_records;
    bool m_bodyIsList = false;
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
    // the answer (its records unparsed), any other status clears it. An answer that is not JSON
    // raises (and clears it), as does a transport failure.
    int GetDepartures(int herd, const QDate& start, const QDate& end);
    int GetDryOffs(int herd, const QDate& start, const QDate& end);
    int GetMilkings(int herd, const QDate& start, const QDate& end);

    const TWebApiAnswer& DepartureAnswer() const { return m_departureAnswer; }
    const TWebApiAnswer& DryOffAnswer() const { return m_dryOffAnswer; }
    const TWebApiAnswer& MilkingAnswer() const { return m_milkingAnswer; }
    // The kept answers parsed as whole documents, anew at each call (for test mode and
    // inspection; the import reads the records one at a time).
    TJson& Departures() { return Document(m_departureAnswer, m_departures); }
    TJson& DryOffs() { return Document(m_dryOffAnswer, m_dryOffs); }
    TJson& Milkings() { return Document(m_milkingAnswer, m_milkings); }
    // The exchanges (their request texts and answers after a call).
    const TPyxWebApiEvent& AuthenticateEvent() const { return m_authenticate; }
    const TPyxWebApiEvent& DepartureEvent() const { return m_departure; }
    const TPyxWebApiEvent& MilkingEvent() const { return m_milking; }

    QString BaseURI;
    QString Path; // of the last exchange

private:
    int Query(TPyxWebApiEvent& event, TWebApiAnswer& answer, const char* path, int herd, const QDate& start,
              const QDate& end);
    static TJson& Document(const TWebApiAnswer& answer, TJson& document);

    TPyxWebApiEvent m_authenticate;
    TPyxWebApiEvent m_departure;
    TPyxWebApiEvent m_dryOff;
    TPyxWebApiEvent m_milking;
    TWebApiAnswer m_departureAnswer;
    TWebApiAnswer m_dryOffAnswer;
    TWebApiAnswer m_milkingAnswer;
    TJson m_departures;
    TJson m_dryOffs;
    TJson m_milkings;
};
