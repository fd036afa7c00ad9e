/*
 * Logs in to the web API, keeps the token it gets and sends that token with queries for a herd's
 * records. Authenticate comes first, since Query puts whatever Token holds into its header. Each
 * kind of query has its own TPyxWebApiEvent for the request and its own TWebApiAnswer for the
 * result, so a new query of one kind leaves the others' records alone. The proxy's text passes
 * ToAnsi and is then split by TWebApiAnswer into a status and unparsed record texts, which stay
 * valid as long as that answer is neither read again nor cleared.
 */
#include "web_api/pyx_web_api.h"

#include "foundation/globals.h"
#include "platform/code_page.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The model reads Windows-1252 text: characters without a form there become "?". A text of
// ASCII alone (the usual answer) is kept as it is, without a copy.
QString ToAnsi(const QString& text)
{
    // Codes below 128 are the same in Windows-1252, so such a text needs no conversion.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 128; });
    return ascii ? text : TCodePage::ToUnicode(TCodePage::FromUnicode(text));
}

[[noreturn]] void RaiseAnswerParseError(QStringView text)
{
    throw EJsonError(u"<TJsonObject>\"\" parse error: "_s + text.toString());
}

// The arrays of an exchange are freed also when the call raises.
struct TArraysGuard
{
    TPyxWebApiEvent& event;
    ~TArraysGuard()
    {
        event.FreeHeaders();
        event.FreeParameters();
    }
};

} // namespace

// --- TWebApiAnswer -------------------------------------------------------------------------------

void TWebApiAnswer::Clear()
{
    // The records are views into m_text and go with it; kept longer they would point at freed
    // text.
    m_records.clear();
    m_text.clear();
    m_status = 0;
    m_bodyIsList = false;
}

void TWebApiAnswer::Read(const QString& text)
{
    Clear();
    m_text = text; // the views below lie in it
    try {
        ReadPairs();
    } catch (...) {
        // A reading that stops halfway may already have set the status or the records; nothing of
        // it is kept.
        Clear();
        throw;
    }
}

void TWebApiAnswer::ReadPairs()
{
    const QStringView root = TJsonBase::Trim(m_text);
    // The depth is measured over the whole text, records included, although these are parsed later
    // by their readers.
    if (TJsonBase::NestingDepth(root) > TJsonBase::kMaxNesting || !TJsonBase::IsJsonObject(root))
        RaiseAnswerParseError(root);
    bool haveStatus = false;
    bool haveBody = false;
    for (const QStringView item : TJsonBase::SplitItems(root)) {
        QString name;
        QStringView valueText;
        if (!TJsonBase::SplitPair(item, &name, &valueText))
            RaiseAnswerParseError(item);
        // A second "Body" is parsed like another pair but no longer changes the records.
        const bool isBody = !haveBody && name.compare(u"Body"_s, Qt::CaseInsensitive) == 0;
        TJsonValue value;
        // An array is only split here, so a fault inside a record can come up as late as in its
        // reader.
        if (isBody && TJsonBase::IsJsonArray(valueText)) {
            m_records = TJsonBase::SplitItems(valueText); // each record is parsed by its reader
            m_bodyIsList = true;
        } else
            value.ParseText(valueText);
        haveBody = haveBody || isBody;
        if (!haveStatus && name.compare(u"httpStatus"_s, Qt::CaseInsensitive) == 0) {
            haveStatus = true;
            m_status = value.GetInteger();
        }
        // With the status first, as the proxy writes it, the body of a 404 is not parsed.
        if (name == u"httpStatus"_s && value.ValueType() == jvNumber && value.GetNumber() == 404)
            break;
    }
}

void TWebApiAnswer::ToDocument(TJson& document) const
{
    // An empty answer leaves an empty document instead of a parse error.
    document.ClearValue();
    if (!m_text.isEmpty())
        document.ParseText(m_text);
}

// --- TPyxWebApiEvent ------------------------------------------------------------------------------

TPyxWebApiEvent::TPyxWebApiEvent()
    : m_proxy(std::make_unique<CoApiProxyService>())
{}

TPyxWebApiEvent::~TPyxWebApiEvent() = default;

void TPyxWebApiEvent::NewHeaders(int count)
{
    // The new texts are empty, and the proxy refuses an empty header text, so each one must be set
    // before the call.
    m_headers = CoApiProxyService::NewTextArray(count);
}

void TPyxWebApiEvent::SetHeader(int index, const QString& text)
{
    // Without an array an empty one is made, so that the index check raises EApiProxyError: index
    // 0 of 0 elements.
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
    // Emptied before the call, so a call that raises does not leave the previous answer behind.
    Response.clear();
    Response = m_proxy->Get(BaseURI, Path, m_headers ? &*m_headers : nullptr, m_parameters ? &*m_parameters : nullptr);
    return true;
}

bool TPyxWebApiEvent::DoPost()
{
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
    m_authenticate.FreeHeaders();
    m_authenticate.FreeParameters();
    // The password is not kept, also when the call fails.
    try {
        m_authenticate.DoPost();
    } catch (...) {
        m_authenticate.RequestBody.clear();
        throw;
    }
    m_authenticate.RequestBody.clear();
    TJson masked;
    masked.PutText(u"userId"_s, userId);
    masked.PutText(u"password"_s, u"********"_s);
    // Reached only when the post returned: after a transport failure LastRequest and LastResponse
    // still belong to the earlier exchange.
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
    return Query(m_departure, m_departureAnswer, kDeparturePath, herd, start, end);
}

int TPyxWebApiTestMilking::GetDryOffs(int herd, const QDate& start, const QDate& end)
{
    return Query(m_dryOff, m_dryOffAnswer, kDryOffPath, herd, start, end);
}

int TPyxWebApiTestMilking::GetMilkings(int herd, const QDate& start, const QDate& end)
{
    return Query(m_milking, m_milkingAnswer, kMilkingPath, herd, start, end);
}

int TPyxWebApiTestMilking::Query(TPyxWebApiEvent& event, TWebApiAnswer& answer, const char* path, int herd,
                                 const QDate& start, const QDate& end)
{
    Path = QString::fromLatin1(path) + QString::number(herd);
    event.BaseURI = BaseURI;
    event.Path = Path;
    // Placed before the arrays are made; when Query ends, the event no longer holds the token
    // header.
    const TArraysGuard guard{event};
    event.NewHeaders(1);
    event.SetHeader(0, u"PYXSECTOKEN: "_s + Token);
    event.NewParameters(2);
    event.SetParameter(0, u"startDate: "_s + start.toString(u"yyyy-MM-dd"_s));
    event.SetParameter(1, u"endDate: "_s + end.toString(u"yyyy-MM-dd"_s));
    event.DoGet();
    // A get has no body to show, and the login's text must not stand beside this answer.
    LastRequest.clear();
    LastResponse = event.Response;

    answer.Read(ToAnsi(LastResponse));
    const int status = answer.Status();
    // A 200 with "Body":[] passes as an empty list, while "Body":null raises.
    if (status == 200 && !answer.BodyIsList()) {
        // A list query's records come as a list: anything else (an answer cut off where the
        // network could not tell, an error page, nothing at all) is never read as no records.
        answer.Clear();
        throw EDravikError(u"Svaret från webb-service '%1' är ingen lista av poster och har inte använts. "
                           "Försök igen senare; kvarstår felet, kontakta kundsupport."_s.arg(
                               CoApiProxyService::JoinAddress(BaseURI, Path)));
    }
    // Records are kept for 200 alone, so a 204 leaves an answer with none.
    if (status != 200)
        answer.Clear();
    return status;
}

TJson& TPyxWebApiTestMilking::Document(const TWebApiAnswer& answer, TJson& document)
{
    answer.ToDocument(document);
    return document;
}
