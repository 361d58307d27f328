/*
 * Runs two small menu panels on the state value and flags of Screen. The count panel posts in
 * start(), and tick() then polls the channel until a reply or a failure moves it from loop to
 * done. The loading indicator has no tick here and stays up until lodhingstop() is called.
 */
#include "MenuPanels.h"

#include "app/App.h"

namespace kaden {

UnmatchedCountPanel::UnmatchedCountPanel(App* app, Screen* holder) : Screen(QStringLiteral("misuumc"), app, holder) {}

void UnmatchedCountPanel::start() {
    if (state() == State::loop)
        return;
    // Set before post(), so that the enter(done) of a failed start clears it again.
    setActive(true);
    channel.begin(QStringLiteral("subkakunintotal"));
    channel.add(QStringLiteral("userid"), app()->idwa);
    if (channel.post())
        enter(State::loop);
    else
        enter(State::done);
}

void UnmatchedCountPanel::tick() {
    if (state() != State::loop)
        return;
    if (channel.poll()) {
        // An absent count shows as an empty count.
        Q_EMIT counted(channel.mapyomu(QStringLiteral("htotal")));
        // Comes after counted(), so a slot called directly still finds loop, and a start() from it
        // returns at once.
        enter(State::done);
    } else if (channel.failed()) {
        enter(State::done); // the last count stays; the channel has told the user
    }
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
