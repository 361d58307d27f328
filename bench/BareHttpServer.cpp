// The baseline of the server benchmarks: a bare Qt HTTP Server that answers
// every request with one fixed body of a given size, built with the same
// compiler and flags as the stand-in.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption port("port", "Port to listen on (0 picks one).", "PORT", "0");
    const QCommandLineOption size("body-size", "Bytes of the body every answer carries.", "BYTES", "39547");
    p.addOptions({port, size});
    p.process(app);

    const QByteArray body(p.value(size).toLongLong(), 'x');
    QHttpServer server;
    server.setMissingHandler([&body](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        QHttpServerResponse response("text/plain; charset=UTF-8", body);
        response.write(std::move(responder));
    });
    const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(p.value(port).toUInt()));
    if (bound == 0) return 1;
    // As the stand-in does: no Nagle delay on the last piece of an answer.
    for (QTcpServer* listener : server.servers())
        QObject::connect(listener, &QTcpServer::newConnection, listener, [listener] {
            for (QTcpSocket* s : listener->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        });
    QTextStream(stdout) << "bench-bare-http listening on http://127.0.0.1:" << bound << "/" << Qt::endl;
    return app.exec();
}
