#pragma once
// Shared by the fault tests: the landed screens against a misbehaving head
// office. A fault server in front of the stand-in passes every request on,
// except the one command under test, which it refuses, answers with 500,
// cuts short, leaves empty, floods or never answers. For each read and each
// storing command: no crash, a notice, nothing acted on that did not arrive,
// a store never sent again by itself, the entries kept, and a way forward.
#include "../contracts/ContractsFixture.h"
#include "../menu/MenuFixture.h"
#include "../refunds/RefundFixture.h"
#include "FaultServer.h"

#include "contracts/ContractConfirmationScreen.h"
#include "app/ListRowsView.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <functional>

namespace kaden::test::faults {

using Fault = FaultServer::Fault;

// Every fault of the misbehaving head office, by the name a row shows.
inline const QList<QPair<const char*, Fault>>& everyFault() {
    static const QList<QPair<const char*, Fault>> all = {
        {"refused", Fault::refused},      {"no answer", Fault::stall},   {"HTTP 500", Fault::status500},
        {"cut body", Fault::cutBody},     {"garbage", Fault::garbage},   {"empty body", Fault::empty},
        {"closed", Fault::close},         {"oversized", Fault::oversized}, {"chunked 100 MB", Fault::chunked},
        {"head office refusal", Fault::headOfficeRefusal},  {"kekka=0", Fault::notDone},
    };
    return all;
}

// The typed entries of the registration form, to compare after a failure.
inline QHash<QString, QString> entries(const Fields& f) {
    QHash<QString, QString> out;
    for (const char* name : {"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "keisi", "kinga", "hinme", "maker",
                             "snenw", "stuki", "sniti", "honen", "hokin"})
        out.insert(QLatin1String(name), f.value(QLatin1String(name)));
    return out;
}

// One client of the store `tenpo` (and the demo members) with one contract
// and two postal codes, talking to the stand-in through the fault server.
class FaultSite : public RefundFixture {
public:
    FaultSite() {
        sql(QStringLiteral("INSERT OR REPLACE INTO postal_codes (code, address) VALUES "
                           "('1000001', '東京都千代田区千代田'), ('1500002', '東京都渋谷区渋谷')"));
    }
    App& app() { return client->app(); }
    // In as `tenpo`, at the idle menu once the second message has been asked for.
    bool login() {
        return ListFixture::login() && client->stepUntil([this] {
                   ServerMessagePanel* second = menu()->magomesmc();
                   return second && !second->isActive();
               });
    }
    Screen* screen(const QString& instanceName) { return findScreen(&app(), instanceName); }
    template <class T> T* screen(const QString& instanceName) { return qobject_cast<T*>(screen(instanceName)); }
    // A control of a screen's own view, pressed or typed into as the user does.
    bool press(const QString& screen, const QString& name) { return click(screen, name); }
    QString notice() { return app().gaidmc().isVisible() ? app().gaidmc().tyuitext() : QString(); }
    // The fault the row runs under.
    Fault fault = Fault::pass;
    // What a store that did not go through tells: the refused text with the
    // head office's reason when it refused, else the unknown outcome.
    QString notStored(const QString& refused, const QString& unknown) const {
        return fault == Fault::headOfficeRefusal ? refused + QLatin1Char('\r') + FaultServer::refusalReason()
                                                 : unknown;
    }

    // ---- what the user was told ----
    // A notice that passes over closes by itself after NoticeBox::kShowTicks,
    // and the steps spent waiting for some other reply to come in can
    // outlast it on a loaded machine: a row asks what the user was told
    // since the action, in the order told, not what still shows.
    struct Told {
        QPointer<NoticeBox> box;
        QString text;
    };
    // Records every notice the box shows from now on; one first seen after
    // the action (a module's own box) counts what it shows already.
    void watchNotices(NoticeBox* box) {
        if (!box || m_watched.contains(box))
            return;
        m_watched.append(box);
        if (m_acted && box->isVisible())
            m_told.append({box, box->tyuitext()});
        QObject::connect(box, &NoticeBox::changed, &m_noticeContext, [this, box] {
            if (box->phase() == NoticeBox::Phase::shown)
                m_told.append({box, box->tyuitext()});
        });
    }
    // The user acts: only notices shown from here on count.
    void acting() {
        m_told.clear();
        m_acted = true;
    }
    // The last notice of the first box since the action ("" when none).
    QString told() {
        for (auto it = m_told.crbegin(); it != m_told.crend(); ++it)
            if (it->box == &app().gaidmc())
                return it->text;
        return QString();
    }
    // Whether any box told `text` (within what it showed) since the action.
    bool toldAnywhere(const QString& text) {
        for (const Told& t : m_told)
            if (t.text.contains(text))
                return true;
        return false;
    }
    // Whether the box (or the second box) told anything since the action.
    bool toldIn(NoticeBox* box) {
        for (const Told& t : m_told)
            if ((box && t.box == box && !t.text.isEmpty()) || t.box == &app().gaidxmc())
                return true;
        return false;
    }

private:
    QObject m_noticeContext; // the recording ends with the site
    QList<QPointer<NoticeBox>> m_watched;
    QList<Told> m_told;
    bool m_acted = false;
};

// The active screens with their states, busy flags and waits, and the notice.
inline QString describe(FaultSite& s) {
    QStringList out;
    std::function<void(Screen*)> walk = [&](Screen* sc) {
        if (sc->isActive())
            out << QStringLiteral("%1:%2 dame=%3%4")
                       .arg(sc->instanceName(), sc->stateName())
                       .arg(sc->dame)
                       .arg(sc->channel.waiting() ? QStringLiteral(" waiting ") + sc->channel.command : QString());
        for (Screen* c : sc->childScreens())
            walk(c);
    };
    walk(&s.app());
    return out.join(QStringLiteral(", ")) + QStringLiteral(" | notice: ") + s.notice() +
           QStringLiteral(" | told: ") + s.told();
}

// One screen's request under a fault, as rows of a table: how far the
// client goes with nothing faulted, what the user does that sends the
// request, where the screen must rest after the fault (not busy, no wait
// left, a control to go on with), and the way forward once the head office
// answers again.
struct ScreenCase {
    QString command;      // the request the fault meets
    bool store = false;   // a storing command: outcome unknown, never resent by itself
    bool quiet = false;   // a request of its own, whose failure the user need not act on
    std::function<bool(FaultSite&)> reach;
    std::function<bool(FaultSite&)> act;
    std::function<bool(FaultSite&)> rests;
    std::function<bool(FaultSite&)> forward;
    // What the user typed, the same after the fault ({} when nothing is typed).
    std::function<QHash<QString, QString>(FaultSite&)> typed = {};
    bool typedKeptOnReply = true; // also when a garbage reply was taken as one
    // Where a garbage reply, taken as a reply, leaves the screen (else `rests`).
    std::function<bool(FaultSite&)> restsOnGarbage = {};
    bool sentOnce = false; // a read not sent again by itself either (stores never are)
    // Where the screen's notices show (a module has a box of its own, there
    // once the module is loaded).
    std::function<NoticeBox*(FaultSite&)> noticeBox = [](FaultSite& s) { return &s.app().gaidmc(); };
    // Faults that do not apply (a refused connection before the login refuses the login).
    QList<Fault> skip = {};
    // The screen tells the user by other means than a notice (a question
    // over the form); nullptr when only a notice tells.
    std::function<bool(FaultSite&)> toldOtherwise = {};
};

// Rows "<case> <fault>" of the named cases under every fault that applies.
inline void addScreenRows(const QMap<QString, ScreenCase>& cases, const QList<Fault>& alsoSkip = {}) {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("fault");
    for (auto it = cases.cbegin(); it != cases.cend(); ++it)
        for (const auto& [name, fault] : everyFault()) {
            if (it->skip.contains(fault) || alsoSkip.contains(fault))
                continue;
            // kekka=0 says a store was not done; a read's reply carries no kekka.
            if (!it->store && fault == Fault::notDone)
                continue;
            QTest::addRow("%s %s", qPrintable(it.key()), name) << it.key() << int(fault);
        }
}

// How much more memory than before the request the client may take while
// a flood of a reply comes in: the reply bound (4 MB) and the buffers on the
// way, with room for what the sanitizers keep of memory freed meanwhile.
constexpr qint64 kFloodMemoryKb = 64 * 1024;

// Runs one row: the case under one fault.
inline void runScreenCase(const ScreenCase& c, Fault fault) {
    FaultSite s;
    s.fault = fault;
    QVERIFY2(c.reach(s), "could not reach the screen with nothing faulted");
    const QHash<QString, QString> typed = c.typed ? c.typed(s) : QHash<QString, QString>();
    const int before = s.faults.count(c.command);
    for (NoticeBox* box : {&s.app().gaidmc(), &s.app().gaidxmc(), c.noticeBox(s)})
        s.watchNotices(box);
    s.faults.setFault(c.command, fault, 1);
    const bool flood = fault == Fault::oversized || fault == Fault::chunked;
    const qint64 residentBefore = residentKb();
    const bool peakKnown = flood && residentBefore > 0 && resetPeakResident();
    s.acting();
    QVERIFY2(c.act(s), "the user's action failed");
    // A module's box comes with the module.
    const auto watching = [&](const std::function<bool()>& condition) {
        return [&, condition] {
            s.watchNotices(c.noticeBox(s));
            return condition();
        };
    };
    if (fault != Fault::refused)
        QVERIFY(s.client->stepUntil(watching([&] { return s.faults.count(c.command) > before; })));
    // The window's thread busy a second (a long layout, a slow disk) while
    // the flood comes in: what the network thread takes meanwhile is held.
    if (flood)
        QThread::msleep(1000);
    const auto& rests = fault == Fault::garbage && c.restsOnGarbage ? c.restsOnGarbage : c.rests;
    const auto resting = [&] { return !s.app().waitingForServer() && rests(s); };
    QVERIFY2(s.client->stepUntil(watching(resting)),
             qPrintable(QStringLiteral("not at rest (a dead end, a wait or a busy flag left): ") + describe(s)));
    if (peakKnown) {
        const qint64 rise = peakResidentKb() - residentBefore;
        QVERIFY2(rise < kFloodMemoryKb, qPrintable(QStringLiteral("the client's memory rose by %1 MB under the flood")
                                                      .arg(rise / 1024)));
    }
    // The user is told; a garbage reply is a reply, and the screen says
    // what it made of it, or nothing.
    if (fault != Fault::garbage && !c.quiet)
        QVERIFY2(s.client->stepUntil(watching([&] {
                     return s.toldIn(c.noticeBox(s)) || (c.toldOtherwise && c.toldOtherwise(s));
                 })),
                 qPrintable(QStringLiteral("no notice: ") + describe(s)));
    // A refusal shows the head office's reason.
    if (fault == Fault::headOfficeRefusal && !c.quiet)
        QVERIFY2(s.client->stepUntil(watching([&] { return s.toldAnywhere(FaultServer::refusalReason()); })),
                 qPrintable(QStringLiteral("the head office's reason not shown: ") + describe(s)));
    if (!typed.isEmpty() && (fault != Fault::garbage || c.store || c.typedKeptOnReply))
        QCOMPARE(c.typed(s), typed);
    // It stays where it rests, and a store is not sent again by itself.
    s.client->step(100);
    QVERIFY2(resting(), qPrintable(QStringLiteral("no longer at rest: ") + describe(s)));
    if (c.store || c.sentOnce)
        QCOMPARE(s.faults.count(c.command), fault == Fault::refused ? before : before + 1);
    s.faults.clearFaults();
    s.closeNotices();
    QVERIFY2(c.forward(s), "the way forward did not work once the head office answered");
}

} // namespace kaden::test::faults
