#include "MenuPanels.h"

#include "app/App.h"

namespace kaden {

UnmatchedCountPanel::UnmatchedCountPanel(App* app, Screen* holder) : Screen(QStringLiteral("misuumc"), app, holder) {}

void UnmatchedCountPanel::start() {
    if (state() == State::loop)
        return;
    setActive(true);
    // The last count stays when the read fails (the channel has told the
    // user) or is refused (its reason told).
    request(QStringLiteral("subkakunintotal"), false)
        .waitIn(State::loop)
        .onReply([this] {
            // An absent count shows as an empty count.
            Q_EMIT counted(channel.mapyomu(QStringLiteral("htotal")));
            enter(State::done);
        })
        .onFailed([this] { enter(State::done); });
    channel.add(QStringLiteral("userid"), app()->idwa);
    if (!send())
        enter(State::done);
}

void UnmatchedCountPanel::enter(State s) {
    setStateValue(int(s));
    if (s != State::loop)
        setActive(false);
    Q_EMIT changed();
}

LoadingIndicator::LoadingIndicator(App* app, Screen* holder) : Screen(QStringLiteral("nowlodingmc"), app, holder) {}

void LoadingIndicator::start() {
    setActive(true);
    setStateValue(int(State::loading));
    setShown(true);
}

void LoadingIndicator::lodhingstop() {
    setStateValue(int(State::idle));
    setShown(false);
    setActive(false);
}

} // namespace kaden
