// The client against a head office that floods it: replies of 100 MB at the
// start-up reads (chunked, or without a length) with the client's memory
// bounded, a response header of 64 MB or without end that must not hold the
// requests to another server, and a cookie file of 164 MB left in the home
// folder that must not stop the login.
#include "FaultServer.h"
#include "TestSupport.h"

#include "app/StartupScreen.h"
#include "shell/MainWindowView.h"
#include "net/CookieJar.h"
#include "net/Transport.h"
#include "util/LocalFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <memory>

using namespace kaden;
using namespace kaden::test;

namespace {

using Fault = FaultServer::Fault;

// A server that answers every POST with a header line as long as asked
// (endless: -1), as fast as the client takes it, then a short reply.
class HeaderFlood : public QObject {
public:
    explicit HeaderFlood(qint64 headerBytes) : m_bytes(headerBytes) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { onReadable(s); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/kaden/velmaron/kadenkanri8.cgi").arg(m_server.serverPort())); }
    qint64 sent() const { return m_sent; }

private:
    void onReadable(QTcpSocket* s) {
        QByteArray& got = m_requests[s];
        got += s->readAll();
        if (!got.contains("end=end") || s->property("going").toBool())
            return;
        s->setProperty("going", true);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Filler: ");
        static const QByteArray filler(64 * 1024, 'a');
        auto left = std::make_shared<qint64>(m_bytes);
        auto more = [this, s, left] {
            while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * filler.size()) {
                if (*left == 0) {
                    s->write("\r\nContent-Length: 8\r\nConnection: close\r\n\r\nkekka=1&");
                    s->disconnectFromHost();
                    return;
                }
                const qint64 n = *left < 0 ? filler.size() : std::min<qint64>(*left, filler.size());
                s->write(filler.constData(), n);
                m_sent += n;
                if (*left > 0) *left -= n;
            }
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    qint64 m_bytes;
    qint64 m_sent = 0;
};

FormPairs settingsRead() {
    return {{QStringLiteral("dameda"), QStringLiteral("0")}, {QStringLiteral("command"), QStringLiteral("setuyomu")},
            {QStringLiteral("pdata"), QStringLiteral("1234")},  {QStringLiteral("ango"), QStringLiteral("1234")},
            {QStringLiteral("end"), QStringLiteral("end")}};
}

bool waitFor(const std::function<bool()>& condition, int maxMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > maxMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

constexpr qint64 kFloodMemoryKb = 64 * 1024;

// The window's thread does something else for a second.
void holdWindowThread() { QThread::msleep(1000); }

} // namespace

class HostileHeadOfficeTest : public QObject {
    Q_OBJECT
private slots:
    // Each read of the start-up meets a reply of 100 MB: the client drops it
    // at its bound, says so, and its memory stays within a bound meanwhile.
    void startupReadsUnderAFlood_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        for (const char* command : {"setuyomu", "cyomu", "subpcheck"}) {
            QTest::addRow("%s chunked", command) << command << int(Fault::chunked);
            QTest::addRow("%s without a length", command) << command << int(Fault::oversized);
        }
    }
    void startupReadsUnderAFlood() {
        QFETCH(QString, command);
        QFETCH(int, fault);
        TestHome home;
        TestServer server;
        FaultServer faults(server.address());
        Client c(home, faults.address());
        StartupScreen* s = c.app().startup();
        QVERIFY(c.toConnectionScreen());
        const bool atLogin = command == QLatin1String("subpcheck");
        if (atLogin) {
            s->onConnectPressed(300);
            QVERIFY(c.stepUntil([&] { return s->state() == StartupScreen::State::stop; }));
        }
        faults.setFault(command, Fault(fault), 1);
        const qint64 before = residentKb();
        QVERIFY(before > 0 && resetPeakResident());
        if (atLogin) {
            s->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
            s->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
            s->onLoginRequested();
        } else {
            s->onConnectPressed(300);
        }
        // The window's thread is busy a while (a long layout, a slow disk)
        // while the reply floods in: what Qt's network thread takes from the
        // socket meanwhile is held in memory.
        QVERIFY(c.stepUntil([&] { return faults.count(command) > 0; }));
        holdWindowThread();
        QVERIFY2(c.stepUntil([&] { return s->readFailed(); }),
                 qPrintable(QStringLiteral("in %1, channel %2, told: %3")
                                .arg(s->stateName())
                                .arg(int(s->channel.status()))
                                .arg(c.app().gaidmc().tyuitext())));
        const qint64 rise = peakResidentKb() - before;
        qInfo("memory rose by %lld KB; %lld KB sent", rise, faults.oversizedBytesSent() / 1024);
        QVERIFY2(rise < kFloodMemoryKb, qPrintable(QStringLiteral("memory rose by %1 MB").arg(rise / 1024)));
        QVERIFY(faults.oversizedBytesSent() < 100 * 1024 * 1024);
        // The way forward: sent again, it goes on.
        faults.clearFaults();
        test::clickButton(c.window(), atLogin ? "okdabutton" : "saisoubutton");
        QVERIFY(c.stepUntil([&] {
            return s->state() == (atLogin ? StartupScreen::State::go : StartupScreen::State::stop);
        }));
    }

    // A response header of 64 MB, or one without end, holds the request
    // that met it until its time-out; a request to another server, sent
    // when that one has failed, is answered at once.
    void hugeHeaderHoldsNoOtherServer_data() {
        QTest::addColumn<qint64>("headerBytes");
        QTest::newRow("64 MB header line") << qint64(64) * 1024 * 1024;
        QTest::newRow("endless header") << qint64(-1);
    }
    void hugeHeaderHoldsNoOtherServer() {
        QFETCH(qint64, headerBytes);
        TestHome home;
        TestServer healthy;
        HeaderFlood flood(headerBytes);
        HttpTransport http(home.file("kaden/cookies.txt"), 2000);
        bool failed = false;
        QVERIFY(http.post(flood.url(), settingsRead(), [&](const PostResult& r) { failed = !r.ok; }));
        QVERIFY(waitFor([&] { return failed; }, 30000));
        QElapsedTimer t;
        t.start();
        bool answered = false;
        QVERIFY(http.post(QUrl(healthy.address() + QStringLiteral("kaden/velmaron/kadenkanri8.cgi")), settingsRead(),
                          [&](const PostResult& r) { answered = r.ok && r.body.contains(QLatin1String("ango=")); }));
        // "At once": well inside the time-out the first request had.
        QVERIFY2(waitFor([&] { return answered; }, 1500),
                 qPrintable(QStringLiteral("no answer from the other server after %1 ms").arg(t.elapsed())));
    }

    // A cookie file of 164 MB in the home folder: the start reads a bounded
    // part of it, keeps only the head office's cookies, bounded, and the
    // login works.
    void hugeCookieFileThenLogin() {
        TestHome home;
        TestServer server;
        const QString file = home.file("kaden/cookies.txt");
        QVERIFY(makeLocalFolder(home.file("kaden"), false));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Cookies of another server first, then of the head office's own.
            const QByteArray tail = "; expires=Fri, 01-Jan-2100 00:00:00 GMT; path=/; domain=";
            const QByteArray block = QByteArray("elsewhere=") + QByteArray(3000, 'e') + tail + "elsewhere.example\n" +
                                     QByteArray("junk=") + QByteArray(4000, 'j') + tail + "127.0.0.1\n";
            while (f.size() < 164LL * 1024 * 1024)
                QVERIFY(f.write(block) == block.size());
        }
        Client c(home, server.address());
        QVERIFY(c.login());
        finishLocalWrites();
        // Written again: bounded, and the other server's cookies gone.
        const QByteArray kept = readLocalFile(file, 1024 * 1024).bytes;
        QVERIFY2(kept.size() <= 12 * 1024, qPrintable(QString::number(kept.size())));
        QVERIFY(!kept.contains("elsewhere"));
    }
};

QTEST_MAIN(HostileHeadOfficeTest)
#include "HostileHeadOfficeTest.moc"
