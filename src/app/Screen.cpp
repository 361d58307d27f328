/*
 * Runs a tree of screens that share one pattern: a request is built, sent, and answered from a
 * tick. request() or rawRequest() resets m_request, the screen adds its steps, and send() arms it
 * and moves to the wait state. runTick() then lets dispatchReply() turn the channel's result into
 * a step, so an inactive screen takes no reply. Ticks pass from parent to child, while outcomes
 * and the busy flag go from child to parent.
 */
#include "Screen.h"

#include "App.h"
#include "net/Scripts.h"

#include <QMetaEnum>

namespace kaden {

Screen::Screen(const QString& instanceName, App* app, Screen* parentScreen, LoadFailure onLoadFailure)
    : QObject(parentScreen), channel(app, onLoadFailure, this), fields(this), m_name(instanceName), m_app(app),
      m_parentScreen(parentScreen) {
    if (parentScreen)
        parentScreen->m_children.append(this);
}

Screen::~Screen() {
    // QObject deletes the children after this list is gone.
    for (Screen* c : std::as_const(m_children))
        c->m_parentScreen = nullptr;
    // Both lists hold raw pointers, so a destroyed screen must leave them before the parent next
    // ticks or searches its children.
    if (m_parentScreen) {
        m_parentScreen->m_children.removeOne(this);
        m_parentScreen->m_busyHolders.removeAll(this);
    }
}

void Screen::adoptApp(App* app) {
    m_app = app;
    channel.setHost(app);
}

void Screen::setActive(bool on) { m_active = on; }

void Screen::start() {
    setActive(true);
    setShown(true);
}

void Screen::startWith(const Values& handOver) {
    // Stored before start(), because an override may read the values while it opens, as
    // openForReads() does.
    m_handOver = handOver;
    start();
}

void Screen::open(bool claimParent) {
    setActive(true);
    setShown(true);
    dame = 0;
    if (claimParent)
        setParentBusy(true);
}

void Screen::finish(const Outcome& outcome) {
    m_request.m_armed = false;
    setParentBusy(false);
    // Named with its class, the call skips a derived close(), so the entry action of the idle
    // state does not run here.
    Screen::close();
    setStateValue(0);
    // By now the screen is idle again, so the parent may restart it from childFinished(); a
    // ReadingScreen ignores start() in any other state.
    if (m_parentScreen)
        m_parentScreen->childFinished(this, outcome);
    Q_EMIT finished(outcome);
}

bool Screen::startChild(const QString& instanceName, const Values& handOver) {
    Screen* c = child(instanceName);
    if (!c)
        return false;
    c->startWith(handOver);
    return true;
}

Request& Request::add(const QString& name, const QString& value) {
    m_screen->channel.add(name, value);
    return *this;
}

bool Request::send() {
    Screen* sc = m_screen;
    // Disarmed first, so that a send that cannot start leaves nothing for runTick() to dispatch.
    m_armed = false;
    const bool started = m_raw                ? sc->channel.postRaw(m_script, m_rawPairs)
                         : m_script.isEmpty() ? sc->channel.post()
                                              : sc->channel.postData(m_script);
    // A family whose load failure stands as the reply text (EndText) takes
    // that text as its reply.
    if (!started && sc->channel.end.isEmpty())
        return false;
    m_armed = true;
    // Negative means waitIn() was not called. Sent from state 2, the request then waits in 2, and
    // the test below skips entering it, so its entry action does not run a second time.
    if (m_waitState < 0)
        m_waitState = sc->stateValue();
    if (sc->stateValue() != m_waitState)
        sc->enterWaitState(m_waitState);
    return true;
}

Request& Screen::request(const QString& command, bool withAngo) {
    channel.begin(command);
    if (withAngo && leadsWithAccessCode(command))
        channel.add(QStringLiteral("ango"), m_app->setuyomu(QStringLiteral("ango")));
    // A fresh object drops the steps, texts and wait state of the previous request. The reference
    // returned is to this one member, so the next request overwrites it.
    m_request = Request();
    m_request.m_screen = this;
    m_request.m_command = command;
    return m_request;
}

bool Screen::resend() {
    if (!channel.resend())
        return false;
    // Wait state and steps are still those of the last send. The state is not entered again: the
    // reply is dispatched once the screen is in that wait state.
    m_request.m_armed = true;
    return true;
}

Request& Screen::rawRequest(const QString& script, const FormPairs& pairs) {
    m_request = Request();
    m_request.m_screen = this;
    m_request.m_script = script;
    m_request.m_raw = true;
    m_request.m_rawPairs = pairs;
    return m_request;
}

void Screen::dispatchReply() {
    const Channel::Wait w = channel.wait();
    if (w == Channel::Wait::pending)
        return;
    // The steps may send the next request: they run on a copy.
    const Request r = m_request;
    // Cleared before any step runs: a step that sends arms the new request, and clearing
    // afterwards would lose its reply.
    m_request.m_armed = false;
    const auto failedStep = [this, &r] {
        if (r.m_onFailed)
            r.m_onFailed();
        else
            readGoneBack();
    };
    switch (w) {
    case Channel::Wait::pending:
        break;
    case Channel::Wait::reply:
        if (r.m_store && !channel.replyReadsAsStored()) {
            reportNotStored(r, QString());
            failedStep();
        } else if (!r.m_mustHave.isEmpty() && channel.mapyomu(r.m_mustHave).isEmpty()) {
            showNotice(missingRecordText(), r.m_rgb);
            failedStep();
        } else if (r.m_onReply) {
            r.m_onReply();
        }
        break;
    case Channel::Wait::refused:
        // A refusal step replaces both the notice and the failure step.
        if (r.m_onRefused) {
            r.m_onRefused(channel.refusal());
        } else {
            if (r.m_store)
                reportNotStored(r, channel.refusal());
            else
                showNotice(channel.refusal(), r.m_rgb);
            failedStep();
        }
        break;
    case Channel::Wait::failed:
        if (r.m_store)
            reportNotStored(r, QString());
        failedStep();
        break;
    }
}

void Screen::reportNotStored(const Request& r, const QString& refusal) {
    constexpr quint32 kWarningRgb = 0xCC0000;
    if (!refusal.isEmpty())
        m_app->gaid(r.m_texts.refused + QLatin1Char('\r') + refusal, kWarningRgb, r.m_noticeY);
    else
        m_app->gaid(r.m_texts.unknown, kWarningRgb, r.m_noticeY);
}

void Screen::showNotice(const QString& text, quint32 rgb) {
    if (ChannelHost* h = channel.host())
        h->channelNotice(text, rgb, false);
}

QString Screen::missingRecordText() {
    return QStringLiteral("ファイルが存在しません。\r問題が発生した可能性があります、管理者に連絡下さい。");
}

QString Screen::settingOf(const QString& key) const { return m_app->setuyomu(key); }

void Screen::close() {
    m_request.m_armed = false;
    setShown(false);
    setActive(false);
    // Closed, it holds its parent no longer (the flag itself is left as it is).
    if (m_parentScreen)
        m_parentScreen->m_busyHolders.removeAll(this);
}

void Screen::setShown(bool on) {
    if (m_shown == on)
        return;
    m_shown = on;
    Q_EMIT shownChanged(on);
}

QString Screen::stateName() const {
    const QMetaObject* mo = metaObject();
    const int idx = mo->indexOfEnumerator("State");
    if (idx < 0)
        return QString::number(m_state);
    // metaObject() is virtual, so the derived enum is found: with { idle, opening, loop, form },
    // state 2 gives "loop".
    return QString::fromLatin1(mo->enumerator(idx).valueToKey(m_state));
}

bool Screen::waitingForServer() const {
    if (channel.waiting())
        return true;
    for (const Screen* c : m_children)
        if (c->isActive() && c->waitingForServer())
            return true;
    return false;
}

Screen* Screen::child(const QString& instanceName) const {
    for (Screen* c : m_children)
        if (c->instanceName() == instanceName)
            return c;
    return nullptr;
}

void Screen::runTick() {
    if (!m_active)
        return;
    // A reply that arrives while the screen is in another state stays undispatched until it is
    // back in the wait state.
    if (m_request.m_armed && m_state == m_request.m_waitState)
        dispatchReply();
    tick();
    // A child may close itself (or open a sibling) while ticking.
    const QList<QPointer<Screen>> children(m_children.begin(), m_children.end());
    for (const QPointer<Screen>& c : children)
        if (c)
            c->runTick();
}

void Screen::setStateValue(int value) {
    m_state = value;
    Q_EMIT stateChanged();
}

void Screen::setParentBusy(bool on) {
    if (!m_parentScreen)
        return;
    QList<const Screen*>& holders = m_parentScreen->m_busyHolders;
    // Removing first makes a repeated claim count once. With A and B holding, A letting go leaves
    // B in the list and dame at 1; when B lets go the list is empty and dame becomes 0.
    holders.removeAll(this);
    if (on)
        holders.append(this);
    if (on || holders.isEmpty())
        m_parentScreen->dame = on ? 1 : 0;
}

} // namespace kaden
