#include "ServerClient.h"

#include "TestPostgres.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {
// The demo seed is made once per test process and copied for every test.
QString seededTemplate() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty() && onPostgreSQL()) {
        path = TestPostgres::instance().createDatabase();
        {
            HeadOffice seeding(path);
            if (!seeding.open()) qFatal("cannot make the seeded database");
            seeding.seedDemo();
        }
        path = QUrl(path).path().mid(1); // the database to copy
    } else if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("seeded.sqlite"));
        HeadOffice seeding(path);
        if (!seeding.open()) qFatal("cannot make the seeded database");
        seeding.seedDemo();
    } // closing the last connection folds the WAL into the file
    return path;
}
} // namespace

bool onPostgreSQL() {
    return TestPostgres::wanted();
}

QString freshDatabase(const QTemporaryDir& dir, const QString& fileName) {
    if (!onPostgreSQL()) return dir.filePath(fileName);
    const QString address = TestPostgres::instance().createDatabase();
    if (address.isEmpty()) qFatal("cannot make a test database");
    return address;
}

TestOffice::TestOffice(bool demo) {
    if (onPostgreSQL()) {
        m_db = TestPostgres::instance().createDatabase(demo ? seededTemplate() : QString());
        if (m_db.isEmpty()) qFatal("cannot make the test database");
    } else {
        m_db = dir.filePath(QStringLiteral("server.sqlite"));
        if (demo && !QFile::copy(seededTemplate(), dbPath())) qFatal("cannot copy the seeded database");
    }
    office = std::make_unique<HeadOffice>(dbPath());
    QString error;
    if (!office->open(&error)) qFatal("cannot open the test database: %s", qPrintable(error));
    office->recordRequests(20000);
    if (office->listen() == 0) qFatal("the test server cannot listen");
}

QString ServerClient::base() const {
    return m_base.isEmpty() ? m_office.baseAddress() : m_base;
}

ServerClient::ServerClient(HeadOffice& office, QString site) : m_office(office), m_site(std::move(site)) {
    // The server is on this machine, so a proxy set for the system must not get in between.
    m_nam.setProxy(QNetworkProxy::NoProxy);
}

QByteArray ServerClient::encode(const Fields& fields) {
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty()) out += '&';
        // Key and value are both percent-encoded, so a "&" or "=" inside a value cannot be taken
        // for a separator: "a=b" goes out as a%3Db.
        out += f.first.toUtf8().toPercentEncoding() + '=' + f.second.toUtf8().toPercentEncoding();
    }
    return out;
}

QString ServerClient::md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ServerClient::sitePath(const QString& script) const {
    return QStringLiteral("kaden/%1/%2").arg(m_site, script);
}

ServerClient::Answer ServerClient::command(const QString& script, const QString& command,
                                           const Fields& fields) {
    Fields all{{"dameda", "0"}, {"command", command}};
    all += fields;
    all.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
    return postRaw(sitePath(script), encode(all));
}

ServerClient::Answer ServerClient::postRaw(const QString& path, const QByteArray& body,
                                           const QByteArray& contentType) {
    QNetworkRequest request(QUrl(base() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(m_nam.post(request, body));
}

ServerClient::Answer ServerClient::get(const QString& path, const Fields& query) {
    QString url = base() + path;
    if (!query.isEmpty()) url += QLatin1Char('?') + QString::fromLatin1(encode(query));
    return finish(m_nam.get(QNetworkRequest(QUrl(url, QUrl::StrictMode))));
}

ServerClient::Answer ServerClient::send(const QString& method, const QString& path, const QByteArray& body) {
    QNetworkRequest request(QUrl(base() + path));
    return finish(m_nam.sendCustomRequest(request, method.toLatin1(), body));
}

ServerClient::Answer ServerClient::finish(QNetworkReply* reply) {
    // The server runs on this thread: wait in an event loop, bounded, never sleeping.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit its signal again, and waiting for it would
    // last the full 20 seconds.
    if (!reply->isFinished()) loop.exec();
    Answer a;
    if (!reply->isFinished()) {
        reply->abort();
        qWarning("request timed out");
    }
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.setCookie = reply->rawHeader("Set-Cookie");
    for (const QString& piece : QString::fromUtf8(a.body).split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Pieces without "=" or with an empty key are dropped, a repeated key keeps its last
        // value, and "a=b=c" gives a the value "b=c".
        if (eq > 0) a.map.insert(piece.left(eq), piece.mid(eq + 1));
    }
    reply->deleteLater();
    return a;
}

bool ServerClient::login(const QString& id, const QString& password) {
    const Answer a =
        command("kadenkanri8.cgi", "subpcheck", {{"sdata", md5(password)}, {"ango", "5678"}, {"idwa", id}});
    // A refused login leaves the key of an earlier session as it was.
    if (a["passok"] == QLatin1String("1")) m_pageKey = a["syomeikagi"];
    return a["passok"] == QLatin1String("1");
}

Fields ServerClient::signQuery(const Fields& query, const QString& key, qint64 time) {
    QString login;
    for (const auto& f : query)
        if (f.first == QLatin1String("idwa") && login.isEmpty()) login = f.second;
    // The signature covers login, time and the encoded query in exactly this order, before the two
    // signature fields are added. Reordering the fields changes the digest.
    const QByteArray text = login.toUtf8() + '\n' + QByteArray::number(time) + '\n' + encode(query);
    Fields out = query;
    out.append({QStringLiteral("syomeitoki"), QString::number(time)});
    out.append({QStringLiteral("syomei"),
                QString::fromLatin1(
                    QMessageAuthenticationCode::hash(text, key.toUtf8(), QCryptographicHash::Sha256).toHex())});
    return out;
}

ServerClient::Answer ServerClient::signedGet(const QString& path, const Fields& query, qint64 time) {
    return get(path, signQuery(query, m_pageKey, time ? time : QDateTime::currentSecsSinceEpoch()));
}
