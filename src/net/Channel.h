#pragma once
#include "FormPairs.h"
#include "Transport.h"
#include "ReplyMap.h"
#include "util/Export.h"

#include <QObject>
#include <QPointer>

namespace kaden {

class Transport;

// What a screen family does when a request cannot even be started.
enum class LoadFailure {
    StartupNotice,   // "URLをロードできません" in 0xFF0000 (start-up, postal codes)
    SecondBoxNotice, // the same text in the second notice box (access mail)
    EndText,         // no notice: the text becomes the reply (password check, messages)
    Standard,        // "URLをロードできません。" in 0xCC0000 (every other screen)
};

// What the channel needs from the application around it.
class KADEN_EXPORT ChannelHost {
public:
    virtual ~ChannelHost() = default;
    virtual QString baseUrl() const = 0;
    virtual Transport* transport() = 0;
    // A notice in the first (second=false) or second notice box.
    virtual void channelNotice(const QString& text, quint32 rgb, bool second) = 0;
    // A reply arrived: the waiting screen may react without waiting a tick.
    virtual void channelReplied() {}
};

// One request at a time for one screen. The request is built as ordered
// pairs (dameda, command, the fields, end); the completion only stores the
// body in `end`, and the screen's wait loop picks it up with poll().
class KADEN_EXPORT Channel : public QObject {
    Q_OBJECT
public:
    enum class Status { idle, waiting, failed };
    Q_ENUM(Status)
    // How a wait for a reply stands: still waiting, a reply that was
    // accepted, a reply refused by the head office (its reason in
    // refusal()), or a request that failed after it started.
    enum class Wait { pending, reply, refused, failed };
    Q_ENUM(Wait)

    Channel(ChannelHost* host, LoadFailure onLoadFailure, QObject* parent = nullptr);
    void setHost(ChannelHost* host) { m_host = host; }
    ChannelHost* host() const { return m_host; }
    void setLoadFailure(LoadFailure f) { m_onLoadFailure = f; }

    // Building: begin() starts a request text with "dameda=0&command=NAME".
    void begin(const QString& commandName);
    void add(const QString& name, const QString& value);
    // The screen tells a failure of the request being built in its own
    // words (a check before a store, the access mail): when it fails after
    // it started, the channel shows no notice; failed() still says so.
    void failQuietly() { m_quiet = true; }
    // Sends to baseUrl + script (relative paths such as "../tomail8.cgi"
    // resolve against the base). False when it could not be started; the
    // family's load-failure action has then run.
    bool postData(const QString& script);
    // Sends pairs built by the caller as they are (the postal-code service
    // has a request form of its own).
    bool postRaw(const QString& script, const FormPairs& pairs);
    // A request nobody waits for (the remember request): one that cannot be
    // started gets the family's load-failure action; one that fails later
    // goes unnoticed, and its reply is dropped.
    bool postAndForget(const QString& script);
    // Sends to the script of the command being built (scriptOf).
    bool post();

    // Wait loop: true once a reply is in; mapw then holds it and end is "".
    bool poll();
    QString mapyomu(const QString& key) const { return mapLookup(mapw, key); }
    // The wait loop as one outcome: poll() plus refusal() and failed().
    Wait wait();
    // A store's reply that says it was stored: a reply text of key=value
    // pairs, without a refusal and without `kekka=0`. Anything else (bytes
    // that are no reply text, `kekka=0`) leaves the outcome unknown.
    bool replyReadsAsStored() const;
    // The text of the last reply taken by poll().
    const QString& replyText() const { return m_replyText; }
    // A head office refusal ("error" key), "" when the reply was accepted.
    QString refusal() const { return mapyomu(QStringLiteral("error")); }

    Status status() const { return m_status; }
    bool waiting() const { return m_status == Status::waiting; }
    // The request started but failed (network, HTTP status, empty body,
    // time-out). The reply never arrives; `end` stays "".
    bool failed() const { return m_status == Status::failed; }
    // Sends the last request again: only for reads, which change nothing.
    bool resend();
    // Lets go of the request on its way: its reply, or its failure and the
    // notice that would say so, reaches no one, and the channel is idle (a
    // lookup the form no longer waits for). The request itself still runs.
    void abandon();
    QString hensuxx() const { return joinPairs(m_pairs); }
    const FormPairs& pairs() const { return m_pairs; }

    QString command;
    QString CGI_URL;
    QString end;
    ReplyMap mapw;

    // How the last started request failed (none while it has not).
    PostResult::Failure failure() const { return m_failure; }
    // The notice the last failure was told with ("" when none).
    const QString& failureText() const { return m_failureText; }

    // The notice shown when a started request fails: no answer came.
    static QString unreachableText();
    // The notice for an HTTPS server whose certificate could not be verified.
    static QString untrustedServerText();
    // ... the head office answered with an error status and no reason.
    static QString errorStatusText(int status);
    // ... a reply past the bound, dropped.
    static QString tooLargeText();
    // ... an empty reply.
    static QString emptyReplyText();
    // The notice for a failed request: the head office's reason where it
    // gave one, else what happened.
    static QString failureNotice(const PostResult& r);

Q_SIGNALS:
    void statusChanged();

private:
    bool send(const QString& script, const FormPairs& pairs, bool forget = false);
    void loadFailed();

    ChannelHost* m_host;
    LoadFailure m_onLoadFailure;
    FormPairs m_pairs;
    QString m_script;
    QString m_replyText;
    Status m_status = Status::idle;
    quint64 m_serial = 0; // replies of an abandoned request are dropped
    PostResult::Failure m_failure = PostResult::Failure::none;
    QString m_failureText;
    bool m_quiet = false;
};

} // namespace kaden
