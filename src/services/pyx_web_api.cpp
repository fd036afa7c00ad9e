/*
 * Runs the API's exchanges through a proxy service and turns the answers into status numbers, a
 * token and JSON documents. Authenticate comes first, because Query sends the stored Token with
 * each request. An exchange fills an event object, lets the proxy make the call, stores the raw
 * answer in LastResponse and then parses a Windows-1252 rendering of it. Path, LastRequest and
 * LastResponse are shared between exchanges, whereas each kind of query has its own event and
 * document.
 */
#include "services/pyx_web_api.h"

#include "app/globals.h"
#include "platform/code_page.h"

using namespace Qt::StringLiterals;

namespace {

// The model reads Windows-1252 text: characters without a form there become "?".
QString ToAnsi(const QString& text)
{
    return TCodePage::ToUnicode(TCodePage::FromUnicode(text));
}

// The arrays of an exchange are freed also when the call raises.
struct TArraysGuard
{
    // Held by reference, so the event must outlive the guard. Its response stays readable after
    // the arrays are gone.
    TPyxWebApiEvent& event;
    ~TArraysGuard()
    {
        event.FreeHeaders();
        event.FreeParameters();
    }
};

} // namespace

// --- TPyxWebApiEvent ------------------------------------------------------------------------------

TPyxWebApiEvent::TPyxWebApiEvent()
    : m_proxy(std::make_unique<CoApiProxyService>())
{}

TPyxWebApiEvent::~TPyxWebApiEvent() = default;

void TPyxWebApiEvent::NewHeaders(int count)
{
    m_headers = CoApiProxyService::NewTextArray(count);
}

void TPyxWebApiEvent::SetHeader(int index, const QString& text)
{
    // The optional must hold an array before it is dereferenced below.
    if (!m_headers)
        NewHeaders(0);
    CoApiProxyService::SetArrayElement(*m_headers, index, text);
}

void TPyxWebApiEvent::FreeHeaders()
{
    m_headers.reset();
}

void TPyxWebApiEvent::NewParameters(int count)
{
    m_parameters = CoApiProxyService::NewTextArray(count);
}

void TPyxWebApiEvent::SetParameter(int index, const QString& text)
{
    if (!m_parameters)
        NewParameters(0);
    CoApiProxyService::SetArrayElement(*m_parameters, index, text);
}

void TPyxWebApiEvent::FreeParameters()
{
    m_parameters.reset();
}

bool TPyxWebApiEvent::DoGet()
{
    RequestBody.clear();
    Response.clear();
    // An array that was never created is passed as a null pointer. Since the response was cleared
    // beforehand, a call that raises leaves it empty rather than showing the previous answer.
    Response = m_proxy->Get(BaseURI, Path, m_headers ? &*m_headers : nullptr, m_parameters ? &*m_parameters : nullptr);
    return true;
}

bool TPyxWebApiEvent::DoPost()
{
    // Unlike in DoGet, the request body is kept here because it is about to be sent.
    Response.clear();
    Response = m_proxy->Post(BaseURI, Path, m_headers ? &*m_headers : nullptr, m_parameters ? &*m_parameters : nullptr,
                             RequestBody);
    return true;
}

// --- TPyxWebApiTestMilking ------------------------------------------------------------------------

TPyxWebApiTestMilking::TPyxWebApiTestMilking()
    : BaseURI(TGlobals::DefaultWebApiUrl())
{}

int TPyxWebApiTestMilking::Authenticate(const QString& userId, const QString& password)
{
    TJson request;
    request.PutText(u"userId"_s, userId);
    request.PutText(u"password"_s, password);

    Path = QString::fromLatin1(kAuthenticatePath);
    m_authenticate.BaseURI = BaseURI;
    m_authenticate.Path = Path;
    m_authenticate.RequestBody = request.WriteText();
    // No token is sent with this exchange; the credentials travel in the body.
    m_authenticate.FreeHeaders();
    m_authenticate.FreeParameters();
    // The password is not kept, also when the call fails.
    try {
        m_authenticate.DoPost();
    } catch (...) {
        m_authenticate.RequestBody.clear();
        // LastRequest and LastResponse are assigned only further down, so after a transport
        // failure they still describe the previous exchange.
        throw;
    }
    m_authenticate.RequestBody.clear();
    TJson masked;
    masked.PutText(u"userId"_s, userId);
    // The mask has a fixed length and so does not reveal how long the password is.
    masked.PutText(u"password"_s, u"********"_s);
    LastRequest = masked.WriteText();
    LastResponse = m_authenticate.Response;

    try {
        TJson answer;
        answer.ParseText(ToAnsi(LastResponse));
        const int status = answer.ValueOf(u"httpStatus"_s).GetInteger();
        if (status == 200)
            Token = answer.ValueOf(u"Body"_s).GetObject().ValueOf(u"token"_s).GetText();
        else
            Token.clear();
        return status;
    } catch (const EDravikError&) {
        return 404; // an answer that cannot be read
    }
}

int TPyxWebApiTestMilking::GetDepartures(int herd, const QDate& start, const QDate& end)
{
    // Pairing each kind with its own event and document lets one query leave the results of the
    // others intact.
    return Query(m_departure, m_departures, kDeparturePath, herd, start, end);
}

int TPyxWebApiTestMilking::GetDryOffs(int herd, const QDate& start, const QDate& end)
{
    return Query(m_dryOff, m_dryOffs, kDryOffPath, herd, start, end);
}

int TPyxWebApiTestMilking::GetMilkings(int herd, const QDate& start, const QDate& end)
{
    return Query(m_milking, m_milkings, kMilkingPath, herd, start, end);
}

int TPyxWebApiTestMilking::Query(TPyxWebApiEvent& event, TJson& document, const char* path, int herd,
                                 const QDate& start, const QDate& end)
{
    // The herd number completes the path: herd 12 gives "/v1/Milking/12" for milkings.
    Path = QString::fromLatin1(path) + QString::number(herd);
    event.BaseURI = BaseURI;
    event.Path = Path;
    // Placed before the arrays are created so that every later exit, including a raised parse
    // error, releases them.
    const TArraysGuard guard{event};
    event.NewHeaders(1);
    event.SetHeader(0, u"PYXSECTOKEN: "_s + Token);
    event.NewParameters(2);
    event.SetParameter(0, u"startDate: "_s + start.toString(u"yyyy-MM-dd"_s));
    event.SetParameter(1, u"endDate: "_s + end.toString(u"yyyy-MM-dd"_s));
    event.DoGet();
    // A get has no body, so the text of an earlier authentication must not linger here.
    LastRequest.clear();
    LastResponse = event.Response;

    const QString answerText = ToAnsi(LastResponse);
    TJson answer;
    // If the answer cannot be parsed, this raises before the document is touched, and the previous
    // result remains in it although LastResponse is already new.
    answer.ParseText(answerText);
    const int status = answer.ValueOf(u"httpStatus"_s).GetInteger();
    if (status == 200)
        document.AssignFrom(&answer);
    else
        document.ClearValue();
    return status;
}
