#include "FaultServer.h"
#include "HeadOffice.h"
#include "TestSupport.h"
#include "net/Channel.h"
#include "net/Transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace kaden;

namespace {

// A bare host: a base URL, the real transport, and the notices it was asked for.
struct Host : ChannelHost {
    QString base;
    HttpTransport http;
    struct Notice { QString text; quint32 rgb; bool second; };
    QList<Notice> notices;
    explicit Host(const QString& cookies, int timeoutMs = 5000) : http(cookies, timeoutMs) {}
    QString baseUrl() const override { return base; }
    Transport* transport() override { return &http; }
    void channelNotice(const QString& text, quint32 rgb, bool second) override { notices.append({text, rgb, second}); }
};

// qWaitFor keeps the event loop running while it waits; a plain sleep would hold the replies back
// too. Its 10 seconds are longer than the 5 seconds a Host allows a request by default, so a
// time-out shows up as a failed request and not as a failed wait.
bool waitFor(const std::function<bool()>& cond) { return QTest::qWaitFor(cond, 10000); }

// A host aimed at the demo site of a running stand-in.
struct SiteHost : Host {
    SiteHost(const test::TestHome& home, test::TestServer& server) : Host(home.file("cookies.txt")) {
        base = server.address() + "kaden/velmaron/";
    }
};

// The settings request as start-up sends it.
void beginSettingsRead(Channel& ch) {
    ch.begin("setuyomu");
    ch.add("pdata", "1234");
    ch.add("ango", "1234");
}

} // namespace

class ChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesArriveWholeOverHttp() {
        test::TestHome home;
        test::TestServer server;
        SiteHost host(home, server);
        Channel ch(&host, LoadFailure::Standard);
        beginSettingsRead(ch);
        // The value holds characters that would break the request if sent raw: & and = separate
        // fields, + and % have a meaning in form encoding, and the line break and the Japanese
        // text need encoding as well. The same name is then added twice, and both values must
        // arrive, in order.
        const QString tricky = QStringLiteral("a&b=c 50%+1 山田\r\n次");
        ch.add("memo", tricky);
        ch.add("memo", "second");
        QVERIFY(ch.postData("kadenkanri8.cgi"));
        // hensuxx is the plain text, not what goes over the wire: the value stands in it
        // unescaped, so it could not be split back into fields at & and =. The server's decoded
        // list below is the real proof.
        QCOMPARE(ch.hensuxx(), QStringLiteral("dameda=0&command=setuyomu&pdata=1234&ango=1234&memo=") + tricky +
                                   "&memo=second&end=end");
        QVERIFY(waitFor([&] { return ch.poll(); }));
        QCOMPARE(ch.mapyomu("maintitle").isEmpty(), false);

        const auto got = server.office().received();
        QVERIFY(!got.isEmpty());
        const auto& fields = got.last().fields;
        const QList<QPair<QString, QString>> expected = {
            {"dameda", "0"}, {"command", "setuyomu"}, {"pdata", "1234"}, {"ango", "1234"},
            {"memo", tricky}, {"memo", "second"}, {"end", "end"}};
        QCOMPARE(fields, expected);
        QCOMPARE(got.last().path, QStringLiteral("/kaden/velmaron/kadenkanri8.cgi"));
    }

    void relativeScriptResolvesAboveSite() {
        test::TestHome home;
        test::TestServer server;
        SiteHost host(home, server);
        Channel ch(&host, LoadFailure::SecondBoxNotice);
        ch.begin(QString());
        ch.add("mailto", "a@example.jp");
        QVERIFY(ch.postData("../tomail8.cgi"));
        // The base ends in kaden/velmaron/, so ../ drops velmaron and gives kaden/tomail8.cgi,
        // outside the site's folder.
        QCOMPARE(ch.CGI_URL, server.address() + "kaden/tomail8.cgi");
        QVERIFY(waitFor([&] { return ch.poll(); }));
    }

    void loadFailureByFamily_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<quint32>("rgb");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("endText");
        QTest::newRow("start-up") << int(LoadFailure::StartupNotice) << QStringLiteral("URLをロードできません") << 0xFF0000u << false << "";
        QTest::newRow("mail") << int(LoadFailure::SecondBoxNotice) << QStringLiteral("URLをロードできません") << 0xFF0000u << true << "";
        QTest::newRow("password check") << int(LoadFailure::EndText) << "" << 0u << false << QStringLiteral("URLをロードできません");
        QTest::newRow("other screens") << int(LoadFailure::Standard) << QStringLiteral("URLをロードできません。") << 0xCC0000u << false << "";
    }
    void loadFailureByFamily() {
        QFETCH(int, family);
        QFETCH(QString, notice);
        QFETCH(quint32, rgb);
        QFETCH(bool, second);
        QFETCH(QString, endText);
        test::TestHome home;
        Host host(home.file("cookies.txt"));
        host.base = "htp:/nowhere"; // not an address a request can start on
        Channel ch(&host, LoadFailure(family));
        ch.begin("x");
        QVERIFY(!ch.postData("kadenkanri8.cgi"));
        QCOMPARE(ch.end, endText);
        if (notice.isEmpty()) {
            // With the EndText family the failure takes the place of a reply: the text lands in
            // end, poll turns true, and the caller goes on and finds passok empty.
            QVERIFY(host.notices.isEmpty());
            QVERIFY(ch.poll()); // the wait ends at once, with none of the expected keys
            QVERIFY(ch.mapyomu("passok").isEmpty());
        } else {
            QCOMPARE(host.notices.size(), 1);
            QCOMPARE(host.notices[0].text, notice);
            QCOMPARE(host.notices[0].rgb, rgb);
            QCOMPARE(host.notices[0].second, second);
            QVERIFY(!ch.poll());
        }
    }

    void startedButFailedIsNeverSilent_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("notice");
        QTest::newRow("connection refused") << "refused" << Channel::unreachableText();
        QTest::newRow("http error status without a reason") << "bare" << Channel::errorStatusText(502);
        QTest::newRow("http error status with a reason") << "status" << QStringLiteral("ページがありません");
        QTest::newRow("oversized body") << "oversized" << QStringLiteral("入力が長すぎます");
        QTest::newRow("no answer within the time-out") << "silent" << Channel::unreachableText();
    }
    void startedButFailedIsNeverSilent() {
        QFETCH(QString, how);
        test::TestHome home;
        test::TestServer server;
        QTcpServer silent;
        // A short time-out for the silent server; the whole request counts
        // towards it, so the others (a 600 KB upload among them) get more.
        Host host(home.file("cookies.txt"), how == "silent" ? 300 : 5000);
        // Held, not listening: a port only closed again may be another
        // server's by the time the request goes out.
        test::HeldPort closedPort;
        if (how == "refused") {
            QVERIFY(closedPort.held());
            host.base = closedPort.address() + "kaden/velmaron/";
        } else if (how == "status") {
            host.base = server.address() + "no/such/place/";
        } else if (how == "oversized") {
            host.base = server.address() + "kaden/velmaron/";
        } else if (how == "bare") {
            // A proxy's error page: a status and nothing the head office said.
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            connect(&silent, &QTcpServer::newConnection, &silent, [&silent] {
                QTcpSocket* s = silent.nextPendingConnection();
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 9\r\nConnection: close\r\n\r\nbad proxy");
                    s->disconnectFromHost();
                });
            });
            host.base = QStringLiteral("http://127.0.0.1:%1/kaden/velmaron/").arg(silent.serverPort());
        } else {
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            host.base = QStringLiteral("http://127.0.0.1:%1/kaden/velmaron/").arg(silent.serverPort());
        }
        QFETCH(QString, notice);
        Channel ch(&host, LoadFailure::Standard);
        ch.begin("setuyomu");
        if (how == "oversized") ch.add("memo", QString(600 * 1024, QLatin1Char('a')));
        QVERIFY(ch.postData("kadenkanri8.cgi"));
        QVERIFY(ch.waiting());
        QVERIFY(waitFor([&] { return ch.failed(); }));
        QCOMPARE(host.notices.size(), 1);
        QCOMPARE(host.notices[0].text, notice);
        QCOMPARE(host.notices[0].rgb, 0xCC0000u);
        // Nothing stale or partial reaches the screen.
        QVERIFY(ch.end.isEmpty());
        QVERIFY(!ch.poll());
    }

    // The misbehaving server in front of the stand-in: every way a started
    // request can go wrong ends in a failed request with a notice, and no
    // partial body reaches the screen.
    // ... and the notice says what happened: no answer, an error status, a
    // reply too large to take, an empty one.
    void faultsEndInAFailedRequest_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("notice");
        using F = test::FaultServer::Fault;
        QTest::newRow("closed without an answer") << int(F::close) << Channel::unreachableText();
        QTest::newRow("HTTP 500") << int(F::status500) << Channel::errorStatusText(500);
        QTest::newRow("body cut short") << int(F::cutBody) << Channel::unreachableText();
        QTest::newRow("empty body") << int(F::empty) << Channel::emptyReplyText();
        QTest::newRow("endless body") << int(F::oversized) << Channel::tooLargeText();
        QTest::newRow("2 GB announced") << int(F::oversizedLength) << Channel::tooLargeText();
        QTest::newRow("100 MB chunked") << int(F::chunked) << Channel::tooLargeText();
        QTest::newRow("no answer") << int(F::stall) << Channel::unreachableText();
        // The time-out counts from the start, not from the last byte.
        QTest::newRow("a byte at a time") << int(F::trickle) << Channel::unreachableText();
    }
    void faultsEndInAFailedRequest() {
        QFETCH(int, fault);
        QFETCH(QString, notice);
        test::TestHome home;
        test::TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault("setuyomu", test::FaultServer::Fault(fault));
        // A flood meets the reply bound well before its time-out, also on a
        // loaded machine; the other faults end at a short one.
        Host host(home.file("cookies.txt"), notice == Channel::tooLargeText() ? 20000 : 500);
        host.base = faults.address() + "kaden/velmaron/";
        Channel ch(&host, LoadFailure::Standard);
        beginSettingsRead(ch);
        QVERIFY(ch.postData("kadenkanri8.cgi"));
        QVERIFY(waitFor([&] { return ch.failed(); }));
        // Sent once: the network layer does not send it again by itself
        // (for a store that could store it twice).
        QCOMPARE(faults.count("setuyomu"), 1);
        QCOMPARE(host.notices.size(), 1);
        QCOMPARE(host.notices[0].text, notice);
        QCOMPARE(ch.failureText(), notice);
        QVERIFY(!host.notices[0].second);
        QVERIFY(ch.end.isEmpty());
        QVERIFY(!ch.poll());
        // An oversized reply is dropped as it arrives, not read to its end.
        QVERIFY(faults.oversizedBytesSent() < 64 * 1024 * 1024);
        // A read may be sent again and then succeeds.
        faults.clearFaults();
        QVERIFY(ch.resend());
        QVERIFY(waitFor([&] { return ch.poll(); }));
        QVERIFY(!ch.mapyomu("maintitle").isEmpty());
    }

    // A reply of exactly the bound is taken; one byte more is a failed request.
    void replyBoundIsExact() {
        test::TestHome home;
        test::TestServer server;
        SiteHost host(home, server);
        Channel ch(&host, LoadFailure::Standard);
        beginSettingsRead(ch);
        // The first post goes round the channel to learn the reply's size. pairs() comes without
        // the closing end pair, so it is added by hand to make the request the same as the
        // channel's own.
        FormPairs pairs = ch.pairs();
        pairs.append({QStringLiteral("end"), QStringLiteral("end")});
        qint64 size = 0;
        // The bound is in bytes, so the body is counted as UTF-8; the length of the QString would
        // be smaller for Japanese text. The test relies on the head office giving a reply of the
        // same length each time: for 1000 bytes, a bound of 1000 would pass and 999 fail.
        QVERIFY(host.http.post(QUrl(host.base + "kadenkanri8.cgi"), pairs,
                               [&](const PostResult& r) { size = r.body.toUtf8().size(); }));
        QVERIFY(waitFor([&] { return size > 0; }));
        QVERIFY(ch.postData("kadenkanri8.cgi"));
        QVERIFY(waitFor([&] { return ch.poll(); }));

        host.http.setMaxReplyBytes(size);
        QVERIFY(ch.resend());
        QVERIFY(waitFor([&] { return ch.poll(); }));
        host.http.setMaxReplyBytes(size - 1);
        QVERIFY(ch.resend());
        QVERIFY(waitFor([&] { return ch.failed(); }));
        QCOMPARE(host.notices.size(), 1);
    }

    // Requests nobody waits for keep their family's quiet: the remember
    // request fails unnoticed, the mail's failure goes to the second box.
    void backgroundFailuresStayQuiet() {
        test::TestHome home;
        test::TestServer server;
        test::FaultServer faults(server.address());
        faults.setDefaultFault(test::FaultServer::Fault::status500);
        Host host(home.file("cookies.txt"), 500);
        host.base = faults.address() + "kaden/velmaron/";

        Channel remember(&host, LoadFailure::StartupNotice);
        remember.begin("ckaku");
        remember.add("pass", "x");
        remember.add("tomaru", "y");
        // The spy is in place before the post, because the first of the two changes comes with the
        // sending.
        QSignalSpy rememberDone(&remember, &Channel::statusChanged);
        QVERIFY(remember.postAndForget("cooke8.cgi"));
        QVERIFY(!remember.waiting());
        QVERIFY(waitFor([&] { return rememberDone.count() == 2; })); // sent, then its failure
        QVERIFY(waitFor([&] { return faults.count("ckaku") == 1; }));
        QCOMPARE(remember.hensuxx(), QStringLiteral("dameda=0&command=ckaku&pass=x&tomaru=y&end=end"));

        Channel mail(&host, LoadFailure::SecondBoxNotice);
        mail.begin(QString());
        QVERIFY(mail.postData("../tomail8.cgi"));
        QVERIFY(waitFor([&] { return mail.failed(); }));
        // With no command given, the fault server counts the request under its script name.
        QCOMPARE(faults.count("tomail8.cgi"), 1);
        // Both requests have failed by now, so the single notice must be the mail's; one from the
        // remember request would make it two.
        QCOMPARE(host.notices.size(), 1);
        QVERIFY(host.notices[0].second);
        QVERIFY(remember.end.isEmpty());
    }

    void abandonedReplyIsDropped() {
        test::TestHome home;
        test::TestServer server;
        SiteHost host(home, server);
        Channel ch(&host, LoadFailure::Standard);
        beginSettingsRead(ch);
        QVERIFY(ch.postData("kadenkanri8.cgi"));
        // begin while the first request is still running gives that request up. Its reply may
        // still come, and must not mix with the second one's values.
        ch.begin("cyomu");
        QVERIFY(ch.postData("cooke8.cgi"));
        QVERIFY(waitFor([&] { return ch.poll(); }));
        QVERIFY(ch.mapyomu("maintitle").isEmpty()); // only the second reply counts
        QVERIFY(ch.mapw.contains("tomarub"));
    }
};

QTEST_MAIN(ChannelTest)
#include "ChannelTest.moc"
