/*
 * Runs the web-service proxy, and the client built on it, against small HTTP servers on loopback,
 * so that real requests are sent and then inspected. The proxy joins an address, sends headers,
 * parameters and body, and hands back one JSON text holding the status and the body; what it
 * refuses or cannot deliver comes as EApiProxyError. The client tests share a fixture: answers are
 * queued first, a call takes them from the front, and afterwards the recorded requests and the
 * client's state are compared. Timeouts and TLS trust must be set before the call that uses them.
 */
#include "fake_http_server.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "web_api/api_proxy_service.h"
#include "web_api/pyx_web_api.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ApiProxyService, JoinsTheAddressWithOneSlash)
{
    // All four pairs must give the same address. Slashes are collapsed where the two parts meet,
    // so "api//" + "//v1" becomes "api/v1", while the "//" after "http:" stays. Blanks around
    // either part are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/api", "v1/Authenticate"},
        {"http://h/api/", "/v1/Authenticate"},
        {"http://h/api//", "//v1/Authenticate"},
        {" http://h/api ", " v1/Authenticate"},
    };
    for (const auto& [base, path] : cases)
        EXPECT_EQ(CoApiProxyService::JoinAddress(QString::fromLatin1(base), QString::fromLatin1(path)),
                  u"http://h/api/v1/Authenticate"_s)
            << base << " + " << path;
}

TEST(ApiProxyService, WrapsEveryAnswerWithItsStatusFirst)
{
    // A body that is JSON goes in as it stands, less the blanks around it: " [1, 2] \r\n" keeps
    // its inner blank and loses the rest. A blank body becomes null, whatever the status. Other
    // text becomes a JSON string, with quotes escaped and "</" written as "<\/".
    const struct
    {
        int status;
        const char* body;
        const char* answer;
    } cases[] = {
        {200, R"({"token":"t"})", R"({"httpStatus":200,"Body":{"token":"t"}})"},
        {200, " [1, 2] \r\n", R"({"httpStatus":200,"Body":[1, 2]})"},
        {204, "", R"({"httpStatus":204,"Body":null})"},
        {401, "  ", R"({"httpStatus":401,"Body":null})"},
        {404, "<html>Not found</html>", R"({"httpStatus":404,"Body":"<html>Not found<\/html>"})"},
        {500, "Fel \"x\"", R"({"httpStatus":500,"Body":"Fel \"x\""})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoApiProxyService::Answer(c.status, QString::fromUtf8(c.body)), QString::fromUtf8(c.answer))
            << c.body;
}

TEST(ApiProxyService, SendsHeadersParametersAndBody)
{
    // POST gets 201 and other methods 200, so the status in the wrapped answer also tells which
    // method reached the server.
    TFakeHttpServer server([](const TFakeHttpServer::TRequest& r) {
        return TFakeHttpServer::TResponse{r.method == "POST" ? 201 : 200, R"({"ok":true})"};
    });
    const CoApiProxyService proxy;
    // The array has its full size from the start and is then filled by index, counted from 0.
    QStringList headers = CoApiProxyService::NewTextArray(2);
    CoApiProxyService::SetArrayElement(headers, 0, u"PYXSECTOKEN: abc.def"_s);
    // A header is split at its first colon, so the value here keeps its own: name "X-Extra", value
    // "value: with colon".
    CoApiProxyService::SetArrayElement(headers, 1, u"X-Extra:value: with colon"_s);
    // The second value holds characters that have a meaning of their own in a query. Unescaped,
    // "&" would start a new parameter; the expected target has "&" as %26, "=" as %3D, "+" as %2B,
    // a blank as %20 and "å" as its two UTF-8 bytes %C3%A5.
    const QStringList parameters{u"startDate: 2024-01-01"_s, u"note: a&b=c + d/å"_s};

    EXPECT_EQ(proxy.Get(server.BaseUrl() + u"/api/"_s, u"/v1/Milking/12345"_s, &headers, &parameters),
              uR"({"httpStatus":200,"Body":{"ok":true}})"_s);
    EXPECT_EQ(proxy.Post(server.BaseUrl(), u"v1/Authenticate"_s, nullptr, nullptr, uR"({"userId":"å"})"_s),
              uR"({"httpStatus":201,"Body":{"ok":true}})"_s);

    // Fatal, since the indexing below needs both requests to be there.
    ASSERT_EQ(server.Requests().size(), 2);
    const TFakeHttpServer::TRequest& get = server.Requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.target, "/api/v1/Milking/12345?startDate=2024-01-01&note=a%26b%3Dc%20%2B%20d%2F%C3%A5");
    EXPECT_EQ(get.Header("PYXSECTOKEN"), "abc.def");
    EXPECT_EQ(get.Header("X-Extra"), "value: with colon");
    const TFakeHttpServer::TRequest& post = server.Requests()[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/v1/Authenticate");
    EXPECT_EQ(post.contentType, "application/json");
    // The body travels as UTF-8, so "å" is two bytes on the wire.
    EXPECT_EQ(post.body, QString(uR"({"userId":"å"})"_s).toUtf8());
}

TEST(ApiProxyService, RefusesWhatWouldChangeTheRequest)
{
    TFakeHttpServer server([](const TFakeHttpServer::TRequest&) { return TFakeHttpServer::TResponse{200, ""}; });
    const CoApiProxyService proxy;
    // A line break in a header value would end that header and begin a second one, so the call is
    // refused as a whole instead of being sent with an altered value.
    const QStringList injected{u"PYXSECTOKEN: t\r\nX-Admin: 1"_s};
    const QStringList noColon{u"startDate 2024-01-01"_s};
    // Each call is paired with its exact message. The messages quote the joined address, so an
    // empty base shows as '/v1/x', which has no scheme. The calls hold the server and the lists by
    // reference and are therefore run inside this test.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { proxy.Get(server.BaseUrl(), u"v1/x"_s, &injected, nullptr); },
         u"Ogiltigt huvud till webb-service '%1/v1/x'"_s.arg(server.BaseUrl())},
        {[&] { proxy.Get(server.BaseUrl(), u"v1/x"_s, nullptr, &noColon); },
         u"Ogiltig parameter till webb-service: 'startDate 2024-01-01'"_s},
        {[&] { proxy.Get(u"ftp://h"_s, u"v1/x"_s, nullptr, nullptr); },
         u"Ogiltig adress till webb-service: 'ftp://h/v1/x'"_s},
        {[&] { proxy.Get(QString(), u"v1/x"_s, nullptr, nullptr); }, u"Ogiltig adress till webb-service: '/v1/x'"_s},
    };
    for (const auto& [call, expected] : cases) {
        try {
            call();
            // Non-fatal, so the remaining cases still run.
            ADD_FAILURE() << "no error: " << expected.toStdString();
        } catch (const EApiProxyError& e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }
    // The refusals come before any traffic: the server has seen nothing, not even from the two
    // calls that had its valid address.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST(ApiProxyService, TransportFailureNamesTheAddressAndTheCause)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port; its number is read before the listener is closed.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString base = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close(); // nobody listens there now
    const CoApiProxyService proxy;
    try {
        proxy.Post(base, u"v1/Authenticate"_s, nullptr, nullptr, uR"({"password":"Hemligt-1"})"_s);
        FAIL() << "no error";
    } catch (const EApiProxyError& e) {
        // Only the start is compared, because the cause that follows is not worded by this test.
        EXPECT_TRUE(e.Message().startsWith(u"Ingen förbindelse med webb-service '%1/v1/Authenticate': "_s.arg(base)))
            << e.what();
        // The request body held a password, and an error text may end up on a screen or in a log.
        EXPECT_FALSE(e.Message().contains(u"Hemligt"_s));
    }
}

// An https server on loopback with a self-signed certificate for 127.0.0.1 (tests/data/tls), which
// answers every request with 200 and an empty array.
class TTlsServer
{
public:
    // Listens on a free port and answers from Qt signals. No thread is started, so the handlers
    // run when events are processed on the test's own thread, as happens during a call of the
    // proxy.
    TTlsServer()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(Certificate());
        QFile key(QStringLiteral(DRAVIK_TEST_DATA_DIR "/tls/loopback.key"));
        if (key.open(QIODevice::ReadOnly))
            config.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        m_server.setSslConfiguration(config);
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            // Takes connections until none is waiting; nextPendingConnection then returns null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // The length 2 is that of "[]". The connection is announced as closing because
                    // the next statement closes it, once the written bytes have gone out.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]");
                    socket->disconnectFromHost();
                });
                // The socket is freed through the event loop, not inside its own signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    static QSslCertificate Certificate()
    {
        // With no certificate to read, the list is empty and value(0) gives a null certificate,
        // which the test checks for before it relies on the server.
        return QSslCertificate::fromPath(QStringLiteral(DRAVIK_TEST_DATA_DIR "/tls/loopback.crt")).value(0);
    }
    QString BaseUrl() const { return u"https://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    // Counts requests that arrived decrypted. A connection given up during the handshake adds
    // nothing.
    int requests = 0;

private:
    QSslServer m_server;
};

TEST(ApiProxyService, VerifiesTheServersCertificate)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    TTlsServer server;
    // Without a certificate the handshake would fail for another reason, and the refusal below
    // would prove nothing.
    ASSERT_FALSE(TTlsServer::Certificate().isNull());
    const CoApiProxyService proxy;
    try {
        proxy.Get(server.BaseUrl(), u"v1/Departure/1"_s, nullptr, nullptr);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const EApiProxyError& e) {
        EXPECT_TRUE(
            e.Message().startsWith(u"Ingen förbindelse med webb-service '%1/v1/Departure/1': "_s.arg(server.BaseUrl())))
            << e.what();
    }
    // The connection was dropped before the request was sent, so no header or address path reached
    // the untrusted server.
    EXPECT_EQ(server.requests, 0);

    // Trusted, the same server answers: the refusal was the certificate's.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    // A self-signed certificate is its own issuer, so adding it as a CA certificate completes the
    // chain.
    trusting.addCaCertificate(TTlsServer::Certificate());
    // The default configuration is shared by the whole process and is put back below, so that
    // later tests do not trust this certificate. The proxy was created before the change and must
    // still see it.
    QSslConfiguration::setDefaultConfiguration(trusting);
    EXPECT_EQ(proxy.Get(server.BaseUrl(), u"v1/Departure/1"_s, nullptr, nullptr), uR"({"httpStatus":200,"Body":[]})"_s);
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_EQ(server.requests, 1);
}

TEST(ApiProxyService, TakesItsTimeOutFromTheDataServiceKey)
{
    TTestEnvironment env;
    // The times are far shorter than a patient default, so the test ends quickly when the key is
    // honoured. The key is written before the proxy is created.
    env.WriteRegistry(u"[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=200\nSendTimeout=300\n"
                      "ReceiveTimeout=100\n"_s);
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString base = u"http://127.0.0.1:%1"_s.arg(silent.serverPort());
    try {
        CoApiProxyService().Get(base, u"v1/x"_s, nullptr, nullptr);
        ADD_FAILURE() << "no time-out";
    } catch (const EApiProxyError& e) {
        // A time-out has its own cause text with advice to the user, so here the whole message can
        // be compared.
        EXPECT_EQ(e.Message(),
                  u"Ingen förbindelse med webb-service '%1/v1/x': tidsgränsen överskreds. Försök igen senare; kvarstår "
                  "felet, kontakta kundsupport."_s.arg(base));
    }
}

// The web API client against a scripted server: each request answered from a list in order.
class PyxWebApi : public ::testing::Test
{
protected:
    // Declared before the server, whose handler reads it, so that it is created first and
    // destroyed last.
    QList<TFakeHttpServer::TResponse> answers;
    // A request beyond the queued answers gets 500, which shows up as a wrong status instead of a
    // hanging call.
    TFakeHttpServer server{[this](const TFakeHttpServer::TRequest&) {
        return answers.isEmpty() ? TFakeHttpServer::TResponse{500, ""} : answers.takeFirst();
    }};
    TPyxWebApiTestMilking api;

    void SetUp() override { api.BaseURI = server.BaseUrl() + u"/api"_s; }
};

TEST_F(PyxWebApi, AuthenticateStatusesAndToken)
{
    // Rules in the table: 200 with an object stores its token, under "token" or "Token". 401 and
    // 403 clear the token, even when the body carries one. A 200 whose body is no object is
    // reported as 404 and leaves the old token alone.
    const struct
    {
        int status;
        const char* body;
        int expected;
        const char* token; // after the call; the token before is "old"
    } cases[] = {
        {200, R"({"token":"t-1"})", 200, "t-1"},
        {200, R"({"Token":"t-2","expires":"2024-01-31T00:00:00"})", 200, "t-2"},
        {401, R"({"token":"not-this"})", 401, ""},
        {401, "Unauthorized", 401, ""},
        {403, "", 403, ""},
        {200, "not json", 404, "old"}, // a body that is no object
        {200, "[\"t\"]", 404, "old"},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that "old" afterwards means the call did not touch it.
        api.Token = u"old"_s;
        answers = {{c.status, c.body}};
        // The quotes in the password check that it is escaped when the JSON body is built.
        EXPECT_EQ(api.Authenticate(u"anna"_s, u"Hemligt \"1\""_s), c.expected) << c.body;
        EXPECT_EQ(api.Token, QString::fromLatin1(c.token)) << c.body;
    }
    const TFakeHttpServer::TRequest& last = server.Requests().last();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.target, "/api/v1/Authenticate");
    EXPECT_EQ(last.body, R"({"userId":"anna","password":"Hemligt \"1\""})");
    EXPECT_EQ(api.Path, u"v1/Authenticate"_s);
    // The kept copy of the request shows eight stars for a password of eleven characters, so its
    // length is not given away either.
    EXPECT_EQ(api.LastRequest, uR"({"userId":"anna","password":"********"})"_s);
    EXPECT_FALSE(api.AuthenticateEvent().RequestBody.contains(u"Hemligt"_s));
}

TEST_F(PyxWebApi, QueryPathParametersAndToken)
{
    api.Token = u"t-1"_s;
    answers = {{200, "[]"}, {200, "[]"}, {200, "[]"}};
    const QDate start(2024, 1, 1), end(2024, 1, 31);
    EXPECT_EQ(api.GetMilkings(12345, start, end), 200);
    EXPECT_EQ(api.GetDepartures(12345, start, end), 200);
    EXPECT_EQ(api.GetDryOffs(7, start, end), 200);
    // In the order of the calls above, which is also the order of the recorded requests.
    const char* paths[] = {"/api/v1/Milking/12345", "/api/v1/Departure/12345", "/api/v1/DryOff/7"};
    ASSERT_EQ(server.Requests().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const TFakeHttpServer::TRequest& r = server.Requests()[i];
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, QByteArray(paths[i]) + "?startDate=2024-01-01&endDate=2024-01-31");
        EXPECT_EQ(r.Header("PYXSECTOKEN"), "t-1");
    }
    // Path holds the last call's path; for a query it begins with a slash, which the address
    // joining absorbs.
    EXPECT_EQ(api.Path, u"/v1/DryOff/7"_s);
    // The arrays are freed after the call.
    EXPECT_FALSE(api.MilkingEvent().Headers().has_value());
    EXPECT_FALSE(api.MilkingEvent().Parameters().has_value());
}

TEST_F(PyxWebApi, QueryKeepsTheAnswerOnlyOn200)
{
    const QString records = uR"([{"animalId":"SE-1","serialNumberInHerd":1}])"_s;
    // Each failing status follows a 200 that filled the document, so an empty document afterwards
    // shows that it was cleared, not merely never filled.
    answers = {{200, records.toUtf8()}, {404, "<html>Not found</html>"},  {200, records.toUtf8()}, {204, ""},
               {200, records.toUtf8()}, {401, R"({"message":"expired"})"}};
    const QDate day(2024, 1, 31);
    const struct
    {
        int status;
        // On 200 the whole wrapped answer is kept, status included, not just the records.
        const char* document;
    } expected[] = {
        {200, R"({"httpStatus":200,"Body":[{"animalId":"SE-1","serialNumberInHerd":1}]})"}, {404, ""},
        {200, R"({"httpStatus":200,"Body":[{"animalId":"SE-1","serialNumberInHerd":1}]})"}, {204, ""},
        {200, R"({"httpStatus":200,"Body":[{"animalId":"SE-1","serialNumberInHerd":1}]})"}, {401, ""},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(api.GetMilkings(1, day, day), e.status);
        EXPECT_EQ(api.Milkings().WriteText(), QString::fromLatin1(e.document)) << e.status;
    }
}

// A query answered 200 carries its records as a list: a body that is none (cut off where the
// network stack could not tell, an error page, an object, nothing) is refused, never read as no
// records.
TEST_F(PyxWebApi, QueryRefusesA200WhoseBodyIsNoList)
{
    api.Token = u"t-1"_s;
    const QDate day(2024, 1, 31);
    // In turn: a list cut off inside its second record, a page of HTML, a single object and an
    // empty body.
    for (const char* body : {R"([{"animalId":"SE-1","serialNumberInHerd":1},{"animalId":"SE)", "<html>OK</html>",
                             R"({"animalId":"SE-1"})", ""}) {
        SCOPED_TRACE(body);
        answers = {{200, body}};
        try {
            api.GetDryOffs(1, day, day);
            ADD_FAILURE() << "no error";
        } catch (const EDravikError& e) {
            EXPECT_TRUE(e.Message().startsWith(u"Svaret från webb-service '"_s)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(u"/v1/DryOff/1"_s)) << e.Message().toStdString();
        }
        // The refused answer must not remain as a document that a caller could go on to read.
        EXPECT_TRUE(api.DryOffs().WriteText().isEmpty());
    }
    answers = {{200, "[]"}};
    EXPECT_EQ(api.GetDryOffs(1, day, day), 200); // an empty list is an answer
}

TEST_F(PyxWebApi, QueryRaisesOnATransportFailure)
{
    api.BaseURI = u"http://127.0.0.1:1"_s; // a port nobody listens on
    EXPECT_THROW(api.GetDepartures(1, QDate(2024, 1, 1), QDate(2024, 1, 2)), EApiProxyError);
    // The arrays are released when the call raises, too.
    EXPECT_FALSE(api.DepartureEvent().Headers().has_value());
    EXPECT_THROW(api.Authenticate(u"anna"_s, u"Hemligt-1"_s), EApiProxyError);
    // The body that held the password is emptied even though the call ended in an exception.
    EXPECT_EQ(api.AuthenticateEvent().RequestBody, QString());
}

} // namespace
