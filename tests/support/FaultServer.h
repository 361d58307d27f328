#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QNetworkAccessManager;
class QTcpSocket;

namespace kaden::test {

// A port of the loopback address that refuses every connection for as long
// as this lives: a socket bound to it that never listens. A port merely
// closed again is free for the next server any process on the machine
// starts, and for the kernel to pick as the source port of a connection to
// itself; held this way it is neither.
class HeldPort {
public:
    // port 0: a free port of the kernel's choosing.
    explicit HeldPort(quint16 port = 0);
    ~HeldPort();
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    QString address() const; // "http://127.0.0.1:PORT/"

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A small misbehaving head office for fault tests. It speaks just enough
// HTTP/1.1 to read one POST per connection and, per command, either passes
// the request on to a real server (the stand-in) or misbehaves. Commands are
// read from the form's `command` field; the mail and the postal-code service
// are matched by script ("tomail8.cgi", "zip8.php").
class FaultServer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        pass,      // forwarded to the upstream server, its answer relayed
        close,     // the connection is closed without an answer
        stall,     // never answers, keeps the connection open
        status500, // HTTP 500 with a small body
        cutBody,   // announces more than it sends, then closes
        garbage,   // HTTP 200 with bytes that are no reply
        empty,     // HTTP 200 with an empty body
        oversized, // HTTP 200 with an endless body and no length
        oversizedLength, // HTTP 200 announcing 2 GB, sending until the client leaves
        chunked,   // HTTP 200, 100 MB in chunks, no length: sent as fast as the client reads
        trickle,   // HTTP 200, then one byte of the body every 100 ms, never done
        refused,   // nothing listens: for every command at once, until clearFaults()
        headOfficeRefusal, // HTTP 200 with the head office's reason: error=REASON
        notDone,   // HTTP 200 with kekka=0 and nothing else
        lostAnswer, // forwarded (and done) upstream, but the connection is closed without its answer
    };
    Q_ENUM(Fault)

    // upstream: "http://127.0.0.1:PORT/" of a real server, or "" for none
    // (then `pass` answers 404).
    explicit FaultServer(const QString& upstream = QString(), QObject* parent = nullptr);
    ~FaultServer() override;

    QString address() const; // "http://127.0.0.1:PORT/"
    // The fault for one command (or script), `times` requests long (-1: always).
    // `refused` cannot pick a command: the port refuses every connection.
    void setFault(const QString& commandOrScript, Fault fault, int times = -1);
    // The fault for everything without its own.
    void setDefaultFault(Fault fault) { m_default = fault; }
    // Connections refused (nothing listens on the port) until turned off
    // again; the address stays the same, and the port stays this server's
    // meanwhile (no other server takes it over).
    void refuseConnections(bool on);
    bool refusing() const { return !m_server.isListening(); }
    // Every fault off and connections taken again.
    void clearFaults();
    // The replies of one command passed on, changed on their way back: a head
    // office that words a reply otherwise than the stand-in does.
    void rewrite(const QString& command, std::function<QByteArray(const QByteArray&)> change) {
        m_rewrites.insert(command, std::move(change));
    }
    // Requests received for a command or script, faulted or not.
    int count(const QString& commandOrScript) const { return m_counts.value(commandOrScript); }
    // The reason the headOfficeRefusal fault gives.
    static QString refusalReason() { return QStringLiteral("ただいま受付を停止しています"); }
    // Bytes of body written by the oversized faults so far.
    qint64 oversizedBytesSent() const { return m_oversizedSent.load(); }

private:
    struct Rule {
        Fault fault;
        int times;
    };
    void onConnection();
    void onReadable(QTcpSocket* s);
    void answer(QTcpSocket* s, const QByteArray& head, const QByteArray& body);
    void forward(QTcpSocket* s, const QByteArray& path, const QByteArray& cookie, const QByteArray& body,
                 const QString& key, bool dropAnswer = false);
    // Floods the connection from a thread of its own, as fast as the
    // client's side takes it (a server apart from the client, not held back
    // by the client's event loop): the head, then the body.
    void streamOversized(QTcpSocket* s, const QByteArray& head, bool chunked = false);
    Fault faultFor(const QString& key);

    QTcpServer m_server;
    std::unique_ptr<HeldPort> m_held; // while refusing
    QList<QPointer<QTcpSocket>> m_open; // accepted connections
    quint16 m_port = 0;
    QString m_upstream;
    QNetworkAccessManager* m_nam;
    QHash<QString, Rule> m_rules;
    QHash<QString, int> m_counts;
    QHash<QString, std::function<QByteArray(const QByteArray&)>> m_rewrites;
    Fault m_default = Fault::pass;
    std::atomic<qint64> m_oversizedSent{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_floodMutex;
    std::vector<int> m_floodFds;
    std::vector<std::thread> m_floods;
};

} // namespace kaden::test
