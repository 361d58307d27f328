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
    setParentBusy(false);
    Screen::close();
    setStateValue(0);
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

void Screen::request(const QString& command) {
    channel.begin(command);
    if (leadsWithAccessCode(command)) channel.add(QStringLiteral("ango"), m_app->setuyomu(QStringLiteral("ango")));
}

void Screen::reportNotStored(const NotStoredTexts& texts, Channel::Wait outcome, int y) {
    constexpr quint32 kWarningRgb = 0xCC0000;
    if (outcome == Channel::Wait::refused)
        m_app->gaid(texts.refused + QLatin1Char('\r') + channel.refusal(), kWarningRgb, y);
    else
        m_app->gaid(texts.unknown, kWarningRgb, y);
}

void Screen::showNotice(const QString& text, quint32 rgb) {
    if (ChannelHost* h = channel.host())
        h->channelNotice(text, rgb, false);
}

Screen::RecordRead Screen::waitForRecord(const QString& mustHave, quint32 rgb) {
    switch (channel.wait()) {
    case Channel::Wait::pending:
        return RecordRead::pending;
    case Channel::Wait::failed:
        return RecordRead::none;
    case Channel::Wait::refused:
        showNotice(channel.refusal(), rgb);
        return RecordRead::none;
    case Channel::Wait::reply:
        break;
    }
    if (!mustHave.isEmpty() && channel.mapyomu(mustHave).isEmpty()) {
        showNotice(missingRecordText(), rgb);
        return RecordRead::none;
    }
    return RecordRead::record;
}

QString Screen::missingRecordText() {
    return QStringLiteral("ファイルが存在しません。\r問題が発生した可能性があります、管理者に連絡下さい。");
}

QString Screen::settingOf(const QString& key) const { return m_app->setuyomu(key); }

void Screen::close() {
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
    holders.removeAll(this);
    if (on)
        holders.append(this);
    if (on || holders.isEmpty())
        m_parentScreen->dame = on ? 1 : 0;
}

} // namespace kaden
