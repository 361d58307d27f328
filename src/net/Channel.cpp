/*
 * Builds a request as ordered pairs, posts it through the host's transport and keeps the outcome
 * until the screen asks for it. Requests normally go begin(), add(), then one of the post
 * functions; these and resend() all meet in send(). A good body lands in `end`, and poll() or
 * wait() moves it into mapw; a failure leaves a status, a cause and a notice text instead. A
 * serial number ties each completion to its request, so a later send() or abandon() silences the
 * older one.
 */
#include "Channel.h"

#include "Scripts.h"

#include "Transport.h"

#include <QUrl>

namespace kaden {

Channel::Channel(ChannelHost* host, LoadFailure onLoadFailure, QObject* parent)
    : QObject(parent), m_host(host), m_onLoadFailure(onLoadFailure) {}

QString Channel::untrustedServerText() {
    return QStringLiteral("サーバーの証明書を確かめられないため、接続しませんでした。\r"
                          "接続先のアドレスと、証明書の設定（caFile）を確かめてください。");
}

QString Channel::unreachableText() {
    return QStringLiteral("サーバーに接続できませんでした。\r通信環境を確かめてから、もう一度操作してください。");
}

QString Channel::errorStatusText(int status) {
    return QStringLiteral("サーバーがエラーを返しました（HTTP %1）。\rしばらくしてから、もう一度操作してください。").arg(status);
}

QString Channel::tooLargeText() {
    return QStringLiteral("サーバーの応答が大きすぎるため、受け取りを中止しました。\rしばらくしてから、もう一度操作してください。");
}

QString Channel::emptyReplyText() {
    return QStringLiteral("サーバーから空の応答が返りました。\rしばらくしてから、もう一度操作してください。");
}

// The body is searched for a reason before any flag is looked at, so an HTTP 500 whose body has an
// `error` key shows that reason and not the status text.
QString Channel::failureNotice(const PostResult& r) {
    // A head office that gives its reason with an error status is heard:
    // the reason is shown, not what the network layer made of it.
    const QString reason = mapLookup(parseReply(r.body), QStringLiteral("error"));
    if (!reason.isEmpty())
        return reason;
    if (r.untrusted)
        return untrustedServerText();
    switch (r.failure) {
    case PostResult::Failure::httpStatus:
        return errorStatusText(r.status);
    case PostResult::Failure::tooLarge:
        return tooLargeText();
    case PostResult::Failure::empty:
        return emptyReplyText();
    case PostResult::Failure::none:
    case PostResult::Failure::noAnswer:
        break;
    }
    return unreachableText();
}

void Channel::begin(const QString& commandName) {
    command = commandName;
    // Quiet lasts for one build, so failQuietly() has to be called after begin().
    m_quiet = false;
    m_pairs.clear();
    m_pairs.append({QStringLiteral("dameda"), QStringLiteral("0")});
    m_pairs.append({QStringLiteral("command"), commandName});
}

void Channel::add(const QString& name, const QString& value) { m_pairs.append({name, value}); }

bool Channel::postData(const QString& script) {
    FormPairs pairs = m_pairs;
    pairs.append({QStringLiteral("end"), QStringLiteral("end")});
    // The closing pair is stored too, so resend() repeats the full list without adding a second
    // `end`.
    m_pairs = pairs;
    return send(script, pairs);
}

bool Channel::postRaw(const QString& script, const FormPairs& pairs) {
    // No `dameda`, `command` or `end` is added here, and the quiet flag stays as the last begin()
    // or failQuietly() left it.
    m_pairs = pairs;
    return send(script, pairs);
}

bool Channel::postAndForget(const QString& script) {
    m_pairs.append({QStringLiteral("end"), QStringLiteral("end")});
    return send(script, m_pairs, true);
}

bool Channel::resend() {
    if (m_script.isEmpty() || m_status == Status::waiting)
        return false;
    return send(m_script, m_pairs);
}

bool Channel::send(const QString& script, const FormPairs& pairs, bool forget) {
    // An unread reply is dropped before anything can fail, so poll() cannot take it for the answer
    // to this request.
    end = QString();
    m_script = script;
    if (!m_host) {
        m_status = Status::idle;
        return false;
    }
    const QUrl base(m_host->baseUrl());
    // With a base path of /a/b/, "../tomail8.cgi" becomes /a/tomail8.cgi.
    const QUrl url = base.resolved(QUrl(script));
    CGI_URL = url.toString();
    // Counted even if the post does not start. With request 4 on its way, this makes 5, and the
    // completion of 4 finds 4 != 5 and returns.
    const quint64 serial = ++m_serial;
    m_failure = PostResult::Failure::none;
    m_failureText.clear();
    // Copied for the completion, because begin() may reset the member for the next request before
    // this one ends.
    const bool quiet = m_quiet;
    Transport* t = m_host->transport();
    QPointer<Channel> self(this);
    const bool started = t && base.isValid() && !base.isRelative() &&
                         t->post(url, pairs, [self, serial, forget, quiet](const PostResult& r) {
                             if (!self || serial != self->m_serial)
                                 return;
                             if (forget) {
                                 self->m_status = Status::idle;
                                 Q_EMIT self->statusChanged();
                             } else if (r.ok) {
                                 // Stored before the signal, so a slot on statusChanged() can
                                 // already poll the reply.
                                 self->end = r.body;
                                 self->m_status = Status::idle;
                                 Q_EMIT self->statusChanged();
                                 self->m_host->channelReplied();
                             } else {
                                 // One place decides what a failed request means: the screen
                                 // is told what happened, and nothing stale or partial
                                 // reaches it.
                                 self->m_failure = r.failure == PostResult::Failure::none
                                                       ? PostResult::Failure::noAnswer
                                                       : r.failure;
                                 // Cause and text are set before the signal and also for a quiet
                                 // request, whose screen can still read them.
                                 self->m_failureText = failureNotice(r);
                                 self->m_status = Status::failed;
                                 Q_EMIT self->statusChanged();
                                 if (quiet) return; // the screen says it in its own words
                                 // in the box where the family's other notices go
                                 self->m_host->channelNotice(self->m_failureText, 0xCC0000,
                                                             self->m_onLoadFailure == LoadFailure::SecondBoxNotice);
                             }
                         });
    if (!started) {
        loadFailed();
        return false;
    }
    // Relies on the completion running after post() has returned; an earlier one would have its
    // status overwritten here.
    m_status = forget ? Status::idle : Status::waiting;
    Q_EMIT statusChanged();
    return true;
}

void Channel::loadFailed() {
    // Idle, not failed: a request that never started is reported by the false return of send(),
    // while failed() stays false.
    m_status = Status::idle;
    switch (m_onLoadFailure) {
    case LoadFailure::StartupNotice:
        m_host->channelNotice(QStringLiteral("URLをロードできません"), 0xFF0000, false);
        break;
    case LoadFailure::SecondBoxNotice:
        m_host->channelNotice(QStringLiteral("URLをロードできません"), 0xFF0000, true);
        break;
    case LoadFailure::EndText:
        // poll() takes this text like a body from the server, so a waiting screen moves on.
        end = QStringLiteral("URLをロードできません");
        break;
    case LoadFailure::Standard:
        m_host->channelNotice(QStringLiteral("URLをロードできません。"), 0xCC0000, false);
        break;
    }
}

void Channel::abandon() {
    // A failed status passes this test, so abandon() also clears a past failure.
    if (m_status == Status::idle && end.isEmpty())
        return;
    ++m_serial;
    end = QString();
    m_status = Status::idle;
    Q_EMIT statusChanged();
}

bool Channel::poll() {
    if (end.isEmpty())
        return false;
    mapw = parseReply(end);
    m_replyText = end;
    // Emptied so that each reply is taken once; mapw and the reply text stay until the next one is
    // polled.
    end = QString();
    return true;
}

// Judges the reply last taken by poll(); one with neither `error` nor `kekka` counts as stored.
bool Channel::replyReadsAsStored() const {
    if (!isReplyText(m_replyText))
        return false;
    return refusal().isEmpty() && mapyomu(QStringLiteral("kekka")) != QLatin1String("0");
}

bool Channel::post() { return postData(scriptOf(command)); }

// A reply is reported by one call only, and the next returns pending; a failure is reported on
// each call until a new send() or abandon().
Channel::Wait Channel::wait() {
    if (poll())
        return refusal().isEmpty() ? Wait::reply : Wait::refused;
    return failed() ? Wait::failed : Wait::pending;
}

} // namespace kaden
