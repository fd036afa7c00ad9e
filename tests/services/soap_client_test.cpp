/*
 * Runs TSoapClient against servers on the loopback interface and feeds hand-written envelopes
 * straight to Soap::ReadResult and Soap::ReadFault. A request goes out through Call, the fake
 * server records it and returns a canned answer, and the test compares the recorded body, the
 * returned text or the message of the ESoapError. A server must be set up before Call and outlive
 * it, except where its absence is the point. Failure tests put ADD_FAILURE right after Call,
 * because a call that returned instead of raising would otherwise pass unnoticed.
 */
#include "fake_http_server.h"
#include "services/soap_client.h"
#include "support/qt_print.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kNs = u"http://example.test/dorvoservice"_s;
const QString kEnv = u"http://schemas.xmlsoap.org/soap/envelope/"_s;

// The body element's (namespace, name) and its children's (namespace, name, text), read back.
struct TReadBack
{
    QString bodyNs, bodyName;
    QStringList children; // "ns|name=text"
};

// Skips forward to the Body of the SOAP namespace, takes its first child as the operation and that
// element's children as the parameters. Names are compared by namespace and not by prefix, which
// leaves the client free to choose its prefixes. Without a Body the loop runs to the end and the
// fields stay empty, so the caller's comparisons fail.
TReadBack ReadBack(const QByteArray& envelope)
{
    TReadBack r;
    QXmlStreamReader xml(envelope);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == kEnv && xml.name() == u"Body"_s)
            break;
    }
    if (xml.readNextStartElement()) {
        r.bodyNs = xml.namespaceUri().toString();
        r.bodyName = xml.name().toString();
        // readNextStartElement gives false at the operation's end tag, which ends the loop.
        // readElementText consumes a parameter up to its own end tag, so the next round goes on to
        // the sibling. A parameter with child elements makes it raise a reader error, which the
        // check after the loop reports.
        while (xml.readNextStartElement()) {
            const QString head = xml.namespaceUri().toString() + u'|' + xml.name().toString();
            r.children << head + u'=' + xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return r;
}

} // namespace

TEST(SoapClient, PostsTheOperationWithItsParametersInOrderAndReadsTheResultByNamespace)
{
    TFakeHttpServer server([](const TFakeHttpServer::TRequest&) {
        return TFakeHttpServer::TResponse{200, SoapResponse(kNs, u"badbwebstp004"_s, u"rad 1 <å>\r\nrad 2"_s)};
    });
    const TSoapClient client(QUrl(server.Url()), kNs, {});
    // The ampersand, the angle brackets and the final line feed of strData must survive the
    // escaping: ReadBack parses the body and has to get the same text out again.
    const QString result = client.Call(
        u"badbwebstp004"_s,
        {{u"UID"_s, u"anna"_s}, {u"PWD"_s, u"hemligt"_s}, {u"strData"_s, u"A&B <ö>\n"_s}, {u"SCRNR"_s, u"730"_s}});
    EXPECT_EQ(result, u"rad 1 <å>\nrad 2"_s); // XML turns CR LF into LF
    // This has to stop the test, since first() may not be called on an empty list.
    ASSERT_EQ(server.Requests().size(), 1);
    const TFakeHttpServer::TRequest& request = server.Requests().first();
    // The double quotes are part of the header value; between them stand the namespace, a slash
    // and the operation name.
    EXPECT_EQ(request.soapAction, "\"http://example.test/dorvoservice/badbwebstp004\"");
    EXPECT_EQ(request.contentType, "text/xml; charset=utf-8");
    EXPECT_TRUE(request.head.startsWith("POST /dorvoservice.asmx HTTP/1.1"));
    const TReadBack back = ReadBack(request.body);
    EXPECT_EQ(back.bodyNs, kNs);
    EXPECT_EQ(back.bodyName, u"badbwebstp004"_s);
    EXPECT_EQ(back.children,
              QStringList({kNs + u"|UID=anna"_s, kNs + u"|PWD=hemligt"_s, kNs + u"|strData=A&B <ö>\n"_s,
                           kNs + u"|SCRNR=730"_s}));
}

TEST(SoapClient, AFaultBecomesTheErrorTextAndATransportErrorNamesTheHost)
{
    TFakeHttpServer server([](const TFakeHttpServer::TRequest&) {
        // A SOAP 1.1 fault travels with HTTP status 500, so the client has to look for a fault in
        // the body before it treats the status as a plain HTTP error.
        return TFakeHttpServer::TResponse{500, SoapFault(u"Error - DB: Invalid user credentials for anna"_s)};
    });
    try {
        TSoapClient(QUrl(server.Url()), kNs, {}).Call(u"GetBawebRet"_s, {{u"UID"_s, u"anna"_s}, {u"PWD"_s, u"x1"_s}});
        ADD_FAILURE() << "no error raised";
    } catch (const ESoapError& e) {
        EXPECT_EQ(e.Message(), u"Error - DB: Invalid user credentials for anna"_s);
    }

    QString closedUrl;
    {
        TFakeHttpServer gone([](const TFakeHttpServer::TRequest&) { return TFakeHttpServer::TResponse{}; });
        closedUrl = gone.Url(); // nobody listens there once it is gone
    }
    try {
        TSoapClient(QUrl(closedUrl), kNs, {1000, 1000, 1000})
            .Call(u"GetBawebRet"_s, {{u"UID"_s, u"anna"_s}, {u"PWD"_s, u"hemligt"_s}});
        ADD_FAILURE() << "no error raised";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.Message().contains(u"'127.0.0.1'"_s)) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(u"hemligt"_s));
    }
}

// A server that takes the connection and closes it without a word: the message says so in Swedish,
// not in the network stack's English.
TEST(SoapClient, AConnectionClosedBeforeAnAnswerIsToldInSwedish)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server lives in this thread, so the lambda runs only while Call lets events be
    // processed. The inner loop drains the pending connections until nextPendingConnection gives
    // null, and deleteLater puts off the deletion until the socket's own signals are done.
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->close();
            socket->deleteLater();
        }
    });
    const QUrl url(u"http://127.0.0.1:%1/dorvoservice.asmx"_s.arg(server.serverPort()));
    try {
        TSoapClient(url, kNs, {2000, 2000, 2000}).Call(u"GetBawebRet"_s, {{u"UID"_s, u"anna"_s}});
        ADD_FAILURE() << "no error raised";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.Message().contains(u"servern stängde förbindelsen utan att svara"_s))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(u"closed"_s, Qt::CaseInsensitive)) << e.Message().toStdString();
    }
}

// A result nested 100 000 elements deep is refused without exhausting the stack, and so is a fault
// text nested as deep (the fault still counts as a fault).
TEST(SoapClient, DeeplyNestedResultsAndFaultsAreRefusedWithoutRecursion)
{
    constexpr int kDepth = 100000;
    QByteArray open, close;
    // An opening tag is 3 bytes and a closing one 4, so the loop writes 300 000 and 400 000 bytes.
    // Both fit in the 400 000 and 500 000 bytes reserved, and no append has to reallocate.
    open.reserve(4 * kDepth);
    close.reserve(5 * kDepth);
    for (int i = 0; i < kDepth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    const QByteArray result = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' "
                              "xmlns:t='http://example.test/dorvoservice'><e:Body><t:GetBawebErrResponse>"
                              "<t:GetBawebErrResult>"
        + open + "x" + close + "</t:GetBawebErrResult></t:GetBawebErrResponse></e:Body></e:Envelope>";
    // The same envelope is tried twice: directly, where any ESoapError will do, and then through a
    // client, where the message must name the host taken from the URL.
    EXPECT_THROW(Soap::ReadResult(result, kNs, u"GetBawebErr"_s, u"h"_s), ESoapError);
    TFakeHttpServer server([&](const TFakeHttpServer::TRequest&) { return TFakeHttpServer::TResponse{200, result}; });
    try {
        TSoapClient(QUrl(server.Url()), kNs, {5000, 5000, 5000}).Call(u"GetBawebErr"_s, {});
        ADD_FAILURE() << "no error raised";
    } catch (const ESoapError& e) {
        EXPECT_EQ(e.Message(), u"Ogiltigt svar från server '127.0.0.1'"_s);
    }

    const QByteArray fault = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><e:Fault>"
                             "<faultcode>e:Server</faultcode><faultstring>"
        + open + "x" + close + "</faultstring></e:Fault></e:Body></e:Envelope>";
    // Filled in beforehand, so that the empty text expected below proves that ReadFault overwrote
    // it and did not just leave it alone.
    QString text = u"-"_s;
    EXPECT_TRUE(Soap::ReadFault(fault, &text));
    EXPECT_EQ(text, QString());
}

TEST(SoapClient, ReadsResponsesWhateverPrefixTheyUse)
{
    struct TCase
    {
        const char* body;
        const char* result; // nullptr: an error
    };
    // An empty result and an error are different outcomes. When the response element is there but
    // holds no result element of the right namespace, the answer reads as ""; when the Body holds
    // no response element at all, as with <x/>, it is refused. In the text case the pieces around
    // the comment are joined: a&amp;b, the CDATA <d> and &#229; give a&b<d>å.
    const TCase cases[] = {
        {"<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body>"
         "<GetBawebErrResponse xmlns='http://example.test/dorvoservice'>"
         "<GetBawebErrResult>Fel Dubbettfil</GetBawebErrResult></GetBawebErrResponse></s:Body></s:Envelope>",
         "Fel Dubbettfil"},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='http://example.test/dorvoservice'>"
         "<e:Body><t:GetBawebErrResponse><t:GetBawebErrResult>ok</t:GetBawebErrResult></t:GetBawebErrResponse>"
         "</e:Body></e:Envelope>",
         "ok"},
        // a result element of another namespace is not the result
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='http://example.test/dorvoservice'>"
         "<e:Body><t:GetBawebErrResponse><GetBawebErrResult>fel</GetBawebErrResult></t:GetBawebErrResponse>"
         "</e:Body></e:Envelope>",
         ""},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><x/></e:Body></e:Envelope>", nullptr},
        {"not xml", nullptr},
        // the text of a result: entities, CDATA and comments
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='http://example.test/dorvoservice'>"
         "<e:Body><t:GetBawebErrResponse><t:GetBawebErrResult>a&amp;b<!-- c "
         "--><![CDATA[<d>]]>&#229;</t:GetBawebErrResult>"
         "</t:GetBawebErrResponse></e:Body></e:Envelope>",
         "a&b<d>å"},
        // a result is a text: child elements make it no result
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='http://example.test/dorvoservice'>"
         "<e:Body><t:GetBawebErrResponse><t:GetBawebErrResult>ok<b>fet</b></t:GetBawebErrResult>"
         "</t:GetBawebErrResponse></e:Body></e:Envelope>",
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            const QString result = Soap::ReadResult(c.body, kNs, u"GetBawebErr"_s, u"h"_s);
            // fromUtf8 turns a null pointer into an empty string, so without this stop a case that
            // must be refused would pass if it were read as an empty result.
            ASSERT_NE(c.result, nullptr) << "read " << result.toStdString();
            EXPECT_EQ(result, QString::fromUtf8(c.result));
        } catch (const ESoapError& e) {
            EXPECT_EQ(c.result, nullptr) << e.Message().toStdString();
            EXPECT_EQ(e.Message(), u"Ogiltigt svar från server 'h'"_s);
        }
    }
}

// A fault that echoes the password shows none of it, whatever form the peer gives it: as sent,
// percent- or form-encoded with upper- or lower-case digits, or in other letter case.
TEST(SoapClient, AFaultEchoingThePasswordInAnyFormShowsNoneOfIt)
{
    const QString password = u"Hemligt Lösen/1"_s;
    // The space, the ö and the slash are there to be encoded: they become %20, %C3%B6 and %2F,
    // then %c3%b6 and %2f in the lower-case form, and the last form has a plus sign for the space.
    // The lower- and upper-case forms also change the plain letters, so a match by exact case
    // would miss them.
    const QString echoes[] = {
        password,
        QString::fromLatin1(QUrl::toPercentEncoding(password)),
        QString::fromLatin1(QUrl::toPercentEncoding(password)).toLower(),
        password.toUpper(),
        QString::fromLatin1(QUrl::toPercentEncoding(password)).replace(u"%20"_s, u"+"_s),
    };
    for (const QString& echo : echoes) {
        SCOPED_TRACE(echo.toStdString());
        TFakeHttpServer server([&echo](const TFakeHttpServer::TRequest&) {
            return TFakeHttpServer::TResponse{500, SoapFault(u"Ogiltig begäran: PWD=" + echo + u" UID=anna"_s)};
        });
        try {
            // PWD is passed here with a third member set to true, which the parameters of the
            // other tests leave out.
            TSoapClient(QUrl(server.Url()), kNs, {})
                .Call(u"Validate"_s, {{u"UID"_s, u"anna"_s}, {u"PWD"_s, password, true}});
            ADD_FAILURE() << "no error raised";
        } catch (const ESoapError& e) {
            // The mask is eight asterisks for each of the echoes, though they differ in length,
            // and the text on both sides of it stays, the user name included.
            EXPECT_EQ(e.Message(), u"Ogiltig begäran: PWD=******** UID=anna"_s);
        }
    }
}
