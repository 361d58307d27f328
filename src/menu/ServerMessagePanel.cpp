#include "ServerMessagePanel.h"

#include "app/App.h"
#include "util/Numbers.h"
#include "util/Text.h"

#include <QUrl>
#include <cmath>

namespace kaden {

ServerMessagePanel::Config ServerMessagePanel::config(PanelKind kind) {
    if (kind == PanelKind::first)
        return {QStringLiteral("submesmc"), QStringLiteral("submesyomu"), 0, false};
    return {QStringLiteral("magomesmc"), QStringLiteral("magomesyomu"), kSecondPauseTicks, true};
}

// A request that cannot be started leaves its text as the reply, which holds
// no end time: no message, and the holder goes on.
ServerMessagePanel::ServerMessagePanel(PanelKind kind, App* app, Screen* holder)
    : Screen(config(kind).instanceName, app, holder, LoadFailure::EndText), m_config(config(kind)) {
    fields.setVisible(QStringLiteral("shirasebutton"), false);
}

bool ServerMessagePanel::isCurrent(const QString& uyobip, const QString& zikoku) {
    bool ok = false;
    const double end = uyobip.trimmed().toDouble(&ok);
    return ok && std::isfinite(end) && end > num(zikoku);
}

void ServerMessagePanel::start() {
    setActive(true);
    setShown(false);
    fields.setVisible(QStringLiteral("shirasebutton"), false);
    m_ticks = 0;
    if (m_config.pauseTicks > 0) {
        enter(State::pause);
    } else {
        // The holder waits on this panel from the start.
        holdParent(true);
        send();
    }
}

void ServerMessagePanel::send() {
    // A message is not worth holding the menu for: a read that failed (the
    // channel has told the user) or was refused (its reason told) goes on
    // as if there were none.
    request(m_config.command, false).waitIn(State::loop).onReply([this] { parse(); }).onFailed([this] {
        messagewax.clear();
        uyobip.clear();
        enter(State::ok);
    });
    Screen::send(); // not started, its text stands as the reply, which holds no end time
}

void ServerMessagePanel::tick() {
    switch (state()) {
    case State::pause:
        if (++m_ticks >= m_config.pauseTicks)
            send();
        break;
    default:
        break;
    }
}

void ServerMessagePanel::parse() {
    messagewax = channel.mapyomu(QStringLiteral("messagewax"));
    uyobip = channel.mapyomu(QStringLiteral("uyobip"));
    if (isCurrent(uyobip, app()->setuyomu(QStringLiteral("zikoku"))))
        enter(State::seikyu);
    else
        enter(State::ok);
}

void ServerMessagePanel::enter(State s) {
    setStateValue(int(s));
    switch (s) {
    case State::idle:
    case State::pause:
    case State::loop:
        break;
    case State::seikyu:
        // Replies carry "=" and "&" as full-width forms; the markup of the
        // message needs them back (attributes, entities).
        fields.set(QStringLiteral("hyouzi"), mojiokikae(messagewax));
        fields.setVisible(QStringLiteral("shirasebutton"), false);
        holdParent(true);
        setShown(true);
        break;
    case State::okmae:
        holdParent(false);
        setShown(false);
        setActive(false);
        fields.setVisible(QStringLiteral("shirasebutton"), true);
        Q_EMIT finished();
        break;
    case State::ok:
        holdParent(false);
        setShown(false);
        setActive(false);
        fields.setVisible(QStringLiteral("shirasebutton"), false);
        Q_EMIT finished();
        break;
    }
    Q_EMIT changed();
}

// Only a busy flag this panel set is cleared: the second panel may be shown
// while the holder is busy for a reason of its own (a read, an open child),
// and then the flag stays theirs.
void ServerMessagePanel::holdParent(bool on) {
    if (on == m_holding)
        return;
    if (on && parentScreen() && parentScreen()->dame != 0)
        return;
    m_holding = on;
    setParentBusy(on);
}

void ServerMessagePanel::onOkPressed() {
    if (state() != State::seikyu)
        return;
    enter(m_config.offersNotice ? State::okmae : State::ok);
}

void ServerMessagePanel::onShirasePressed() {
    if (state() == State::okmae)
        enter(State::seikyu);
}

void ServerMessagePanel::onLinkClicked(const QUrl& url) {
    if (url.isValid())
        app()->openAddress(url.toString());
}

} // namespace kaden
