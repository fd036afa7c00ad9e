/*
 * Answers the cow-recording service's SOAP requests, keeping its state in memory. Handle() parses
 * the envelope, checks the SOAPAction, the operation and the credentials in that order, then reads
 * back the user's last outcome or hands a transfer to Transfer(). A transfer takes in a sent file
 * or returns herd data, and leaves its receipt or error text in that user's entry of m_state. A
 * client must therefore fetch both texts before its next transfer, which clears them. Requests
 * refused by Handle() become SOAP faults, while a failed transfer is still a normal result, with
 * an empty string.
 */
#include "sim_service.h"

#include "build_config.h"
#include "sim_demo_herd.h"

#include <QCryptographicHash>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kEnv = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
// Needs no slash at the end: Handle() puts one between this and the operation when it builds the
// expected SOAPAction.
const QString kNs = QString::fromLatin1(DRAVIK_SERVICE_NAMESPACE);

QByteArray Envelope(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    // Declared ahead of the first element, so that Envelope and Body share the "soap" prefix. The
    // callback writes inside the open Body, and writeEndDocument() closes both elements.
    xml.writeNamespace(kEnv, u"soap"_s);
    xml.writeStartElement(kEnv, u"Envelope"_s);
    xml.writeStartElement(kEnv, u"Body"_s);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

// SOAP 1.1 over HTTP sends faults with status 500, and its faultcode and faultstring belong to no
// namespace, hence the unqualified names.
TSimService::TReply Fault(const QString& text)
{
    return {500, Envelope([&text](QXmlStreamWriter& xml) {
                xml.writeStartElement(kEnv, u"Fault"_s);
                xml.writeTextElement(u"faultcode"_s, u"soap:Server"_s);
                xml.writeTextElement(u"faultstring"_s, u"Server was unable to process request. --> "_s + text);
                xml.writeEndElement();
            })};
}

TSimService::TReply Result(const QString& operation, const QString& result)
{
    return {200, Envelope([&](QXmlStreamWriter& xml) {
                xml.writeDefaultNamespace(kNs);
                xml.writeStartElement(kNs, operation + u"Response"_s);
                xml.writeTextElement(kNs, operation + u"Result"_s, result);
                xml.writeEndElement();
            })};
}

// The body element's local name and its children in the service's namespace.
bool ReadRequest(const QByteArray& envelope, QString* operation, QMap<QString, QString>* params)
{
    QXmlStreamReader xml(envelope);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == kEnv && xml.name() == u"Body"_s)
            break;
    }
    // When the loop above met the end of the input without a Body, no element follows and the
    // request is refused here.
    if (!xml.readNextStartElement() || xml.namespaceUri() != kNs)
        return false;
    *operation = xml.name().toString();
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != kNs)
            return false;
        const QString name = xml.name().toString();
        // An element nested in a parameter makes readElementText() raise an error, which fails the
        // hasError() check below. Of two parameters with the same name, the later one stays.
        params->insert(name, xml.readElementText());
    }
    return !xml.hasError();
}

// A record of the answer: the type, then the texts at their positions (1-based), blanks between.
QString Record(const char* type, std::initializer_list<std::pair<int, QString>> fields)
{
    // Positions count from 1 but replace() counts from 0: cow "0003" at position 12 fills indexes
    // 11 to 14. Texts overwrite blanks without shifting anything as long as they fit in the line,
    // so a field left out does not move the others.
    QString line(200, u' ');
    line.replace(0, 3, QString::fromLatin1(type));
    for (const auto& [position, text] : fields)
        line.replace(position - 1, text.size(), text);
    return line.trimmed();
}

QString DemoAnswer(const QString& herd, const QDate& today)
{
    // Zero days means "no date" in the herd table and is written as eight zeros. With today
    // 2024-03-15, 10 days ago gives "20240305".
    const auto day = [&today](int daysAgo) {
        return daysAgo > 0 ? today.addDays(-daysAgo).toString(u"yyyyMMdd"_s) : u"00000000"_s;
    };
    QStringList lines{Record("012", {{4, herd}, {16, today.toString(u"yyMM"_s)}, {20, today.toString(u"yyyyMMdd"_s)}})};
    for (const TDemoCow& c : kDemoHerd) {
        const QString cow = QString::number(c.cow).rightJustified(4, u'0');
        // The "N" at position 194 stops Record() from trimming the blanks before it, so these
        // records all end at that column even where the last codes are blank.
        lines << Record("010",
                        {{12, cow},
                         {21, day(c.calvedDaysAgo)},
                         {29, QString::number(c.lactation).rightJustified(2, u'0')},
                         {70, QString::fromLatin1(c.avkast)},
                         {99, day(c.driedDaysAgo)},
                         {119, QString::fromLatin1(c.divmas)},
                         {123, QString::fromLatin1(c.div2)},
                         {194, u"N"_s}});
        lines << Record("007", {{13, cow}, {39, QString::number(c.kdhkat)}});
        if (c.departedDaysAgo > 0)
            lines << Record("009", {{13, cow}, {27, day(c.departedDaysAgo)}});
    }
    lines << u"011"_s;
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

} // namespace

TSimService::TSimService(QHash<QString, QString> users, QByteArray answerFile)
    : m_users(std::move(users))
    , m_answerFile(std::move(answerFile))
{}

TSimService::TReply TSimService::Handle(const QByteArray& soapAction, const QByteArray& envelope)
{
    // Comes before parsing, so even an envelope that is not valid XML is quoted back.
    if (m_misbehaviour == u"echo"_s)
        return Fault(u"Kan inte tolka begäran: "_s + QString::fromUtf8(envelope));
    QString operation;
    QMap<QString, QString> p;
    if (!ReadRequest(envelope, &operation, &p))
        return Fault(u"XML document must have a top level element."_s);
    QByteArray action = soapAction;
    // Clients may send the header value in quotes. The size check is for a lone quote, which both
    // starts and ends the text.
    if (action.startsWith('"') && action.endsWith('"') && action.size() >= 2)
        action = action.mid(1, action.size() - 2);
    if (QString::fromUtf8(action) != kNs + u'/' + operation)
        return Fault(u"Server did not recognize the value of HTTP Header SOAPAction: "_s + QString::fromUtf8(action));

    static const QStringList tokenOps{u"Tokenbadbwebstp004"_s, u"TokenValidate"_s};
    if (tokenOps.contains(operation))
        return Fault(u"Error - DB: Invalid token"_s); // the simulator issues no tokens
    static const QStringList known{u"GetBawebRet"_s, u"GetBawebErr"_s, u"badbwebstp004"_s, u"Validate"_s,
                                   u"MNbadbwebstp004"_s};
    if (!known.contains(operation))
        return Fault(u"Unknown operation "_s + operation);
    const QString uid = p.value(u"UID"_s);
    // contains() is needed: for an unknown user without a PWD parameter both value() calls would
    // give a null string, and the comparison alone would let the request through.
    if (!m_users.contains(uid) || m_users.value(uid) != p.value(u"PWD"_s))
        return Fault(u"Error - DB: Invalid user credentials for "_s + uid);

    if (operation == u"GetBawebRet"_s)
        return Result(operation, m_misbehaviour == u"noreceipt"_s ? QString() : m_state[uid].ret);
    if (operation == u"GetBawebErr"_s)
        return Result(operation, m_state[uid].err);
    if (operation == u"Validate"_s)
        return Result(operation, u"OK"_s);
    bool ok = false;
    const int function = p.value(u"SCRNR"_s).toInt(&ok);
    if (!ok)
        return Fault(u"Input string was not in a correct format."_s);
    return Result(operation, Transfer(uid, p.value(u"strInFileName"_s), p.value(u"strData"_s), function));
}

QString TSimService::Transfer(const QString& uid, const QString& inFileName, const QString& data, int function)
{
    TUserState& state = m_state[uid];
    // Clears the last receipt and error first, so that what the client fetches afterwards belongs
    // to this transfer.
    state = TUserState();
    if (function == 730)
        return TakeSendFile(uid, data);
    if (function == 17)
        return Answer(uid, data);
    state.err = u"Error - okänd funktion "_s + QString::number(function) + u" för "_s + inFileName;
    return QString();
}

QString TSimService::TakeSendFile(const QString& uid, const QString& data)
{
    TUserState& state = m_state[uid];
    QStringList lines = data.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The header line, then "A811" with the herd (association and herd number) in positions 5-12.
    if (lines.size() < 2 || !lines[0].startsWith(u"111"_s) || !lines[1].startsWith(u"A811"_s)) {
        state.err = u"Error - Filäsning: pcinvit.dat saknar huvudpost"_s;
        return QString();
    }
    bool ok = false;
    const int besNr = lines[1].mid(6, 6).toInt(&ok);
    // The length is checked as well because a short line can still hold a number: "A8118612" would
    // give herd 12. A full "A81186001234" gives 1234.
    if (!ok || lines[1].size() < 12) {
        state.err = u"Error - Filäsning: felaktigt besättningsnummer"_s;
        return QString();
    }
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!(line.startsWith(u'B') || line.startsWith(u'C') || line.startsWith(u"A818"_s))) {
            state.err = u"Error - Filäsning: okänd post på rad %1"_s.arg(i + 1);
            return QString();
        }
    }
    // Hashes the whole text, without the user, so the same file counts as a duplicate from another
    // user too. One more line break at the end makes it a different file.
    const QByteArray hash = QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256);
    if (m_sentFiles.contains(hash)) {
        state.err = u"Fel Dubbettfil"_s;
        return QString();
    }
    // Reached only after all checks, so a refused file can be corrected or sent again.
    m_sentFiles.insert(hash);
    // The count at the end of the receipt leaves out the "111" header but includes the "A811"
    // line: a header, "A811" and three "B" lines give "00004". Cutting and padding the user to 8
    // characters holds the date in its columns.
    const QDate day = m_receiptDate.isValid() ? m_receiptDate : QDate::currentDate();
    // Characters 10-15 the herd number right-aligned, 28-35 the user, 50-57 the date.
    state.ret = u"KVITTO   "_s + QString::number(besNr).rightJustified(6) + u" MOTTAGET AV"_s
        + uid.left(8).leftJustified(8) + u" ANTAL POSTER "_s + day.toString(u"yyyyMMdd"_s) + u" "_s
        + QString::number(lines.size() - 1).rightJustified(5, u'0');
    return QString();
}

// XML parsing turns a literal CR LF into a single LF, so the client has to send the CR as a
// character reference for the request to keep its 135 characters.
QString TSimService::Answer(const QString& uid, const QString& request)
{
    TUserState& state = m_state[uid];
    // The request record "101" with the association in positions 4-5 and the herd in 6-11: 133
    // characters and CR LF.
    if (!request.startsWith(u"101"_s) || request.size() != 135 || !request.endsWith(u"\r\n"_s)) {
        state.err = u"Error - Filäsning: b86001.dat saknar begäran"_s;
        return QString();
    }
    // A null answer file selects the demo herd. Its header repeats positions 4-11 of the request,
    // association and herd together, while the receipt below takes the herd alone.
    const QString answer = m_answerFile.isNull()
        ? DemoAnswer(request.mid(3, 8), m_today.isValid() ? m_today : QDate::currentDate())
        : QString::fromLatin1(m_answerFile);
    state.ret = u"KVITTO   "_s + request.mid(5, 6) + u" KOKONTROLLDATA "_s
        + QDate::currentDate().toString(u"yyyyMMdd"_s);
    return answer;
}
