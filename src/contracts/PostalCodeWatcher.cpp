#include "PostalCodeWatcher.h"

#include "app/App.h"
#include "util/Text.h"

namespace kaden {

namespace {
const QString kYubin = QStringLiteral("yubin");
const QString kSumai = QStringLiteral("sumai");
} // namespace

PostalCodeWatcher::PostalCodeWatcher(App* app, Screen* parent, const Fields& form)
    : Screen(QStringLiteral("ubinmc"), app, parent, LoadFailure::StartupNotice), m_form(form) {}

// "123-4567" becomes "1234567". A second hyphen stays in and counts towards the length that
// examine tests.
QString PostalCodeWatcher::codeOf(const QString& yubin) {
    QString code = yubin;
    for (const QString& cut : {QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("　")}) {
        const qsizetype at = code.indexOf(cut);
        if (at >= 0) code.remove(at, 1);
    }
    return code;
}

void PostalCodeWatcher::start() {
    setActive(true);
    m_formSent = false;
    Q_EMIT messageChanged(QString());
    const QString yubin = m_form.value(kYubin);
    if (!yubin.isEmpty()) Q_EMIT codeTidied(syori(yubin));
    m_last = m_form.value(kYubin);
    m_idle = 0;
    enter(State::loop);
}

void PostalCodeWatcher::startResting() {
    setActive(true);
    m_formSent = false;
    Q_EMIT messageChanged(QString());
    m_last = m_form.value(kYubin);
    m_idle = 0;
    enter(State::idle);
}

void PostalCodeWatcher::takeCustomer() {
    m_last = m_form.value(kYubin);
    if (state() == State::loop2) dropLookup(State::loop); // its answer was for the form before the pick
}

void PostalCodeWatcher::formSent() {
    m_formSent = true;
    dropLookup(State::idle);
}

void PostalCodeWatcher::close() {
    dropLookup(State::idle);
    setActive(false);
}

void PostalCodeWatcher::dropLookup(State next) {
    // Nobody waits for it now: neither its answer nor its failure is shown.
    channel.abandon();
    dropRequest();
    enter(next);
}

void PostalCodeWatcher::lookUpNow() {
    if (state() == State::loop2) return; // a lookup is on its way
    if (m_formSent) return;                // the entries are on their way
    setActive(true);
    examine();
}

void PostalCodeWatcher::enter(State s) {
    setStateValue(int(s));
    m_passTick = 0;
    if (s != State::go) return;
    m_askedCode = codeOf(m_form.value(kYubin));
    m_askedSumai = m_form.value(kSumai);
    FormPairs pairs{{QStringLiteral("topdata"), QStringLiteral("0")},
                    {QStringLiteral("command"), QStringLiteral("address")},
                    {QStringLiteral("ubangou"), m_askedCode}};
    // A lookup that failed (the channel has said so) or was refused (its
    // reason told) is a read: the button or Enter asks again.
    rawRequest(QStringLiteral("../../zip/zip8.php"), pairs)
        .waitIn(State::loop2)
        .onReply([this] { takeAddress(); })
        .onFailed([this] { enter(State::loop); });
    if (!send())
        enter(State::loop); // the notice is out; the form stays usable
}

void PostalCodeWatcher::takeAddress() {
    // Taken only by the form it was asked for: the clerk who has since
    // typed another code or another address keeps it, and another code is
    // looked up on the next pass.
    if (codeOf(m_form.value(kYubin)) == m_askedCode && m_form.value(kSumai) == m_askedSumai) {
        // Without an answer the address stays as typed.
        const QString kekka = channel.mapw.value(QStringLiteral("kekka"));
        if (!kekka.isNull()) Q_EMIT addressFound(kekka);
        Q_EMIT codeTidied(syori(m_form.value(kYubin)));
    }
    enter(State::loop); // motoi
}

void PostalCodeWatcher::tick() {
    switch (state()) {
    case State::loop:
        if (++m_passTick >= kPassTicks) {
            m_passTick = 0;
            watchPass();
        }
        break;
    case State::loop2:
    case State::idle:
    case State::go:
        break;
    }
}

void PostalCodeWatcher::watchPass() {
    const QString yubin = m_form.value(kYubin);
    // Emptying the field forgets the last code, so typing the same one again looks it up again.
    if (yubin.isEmpty()) m_last = QString();
    if (yubin.isEmpty() || yubin == m_last) {
        // Nothing asked of the service: watching on costs one field read a pass.
        if (++m_idle > kIdleLimit) m_idle = 0;
        return;
    }
    examine();
}

void PostalCodeWatcher::examine() {
    const QString yubin = m_form.value(kYubin);
    const QString code = codeOf(yubin);
    // Remembered before the length test, so that an entry of 8 digits is refused once and not on
    // every pass.
    m_last = yubin;
    if (code.size() > 7) {
        Q_EMIT messageChanged(tooLongText());
        enter(State::loop);
        return;
    }
    Q_EMIT messageChanged(QString());
    if (code.size() == 7)
        enter(State::go);
    else
        enter(State::loop);
}

} // namespace kaden
