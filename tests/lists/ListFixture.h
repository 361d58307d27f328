/*
 * Sets up a server with fixed date settings, a client and a new member, then lets tests store
 * contracts straight into the server's store and work the list screens by typing and clicking. The
 * order is settings and contracts first, login next, then opening the list, since the helpers for
 * the list need the menu and its screens. Waiting is done by stepping the client until a condition
 * holds, so the helpers return false when it is not reached and callers should verify them. What
 * the client sent is read back from the requests the server recorded.
 */
#pragma once
// A logged-in client on the stand-in head office, with a member whose
// contracts the test stores itself, and helpers to drive the list screens
// through their widgets.
#include "Session.h"

#include "Contracts.h"
#include "HeadOffice.h"
#include "Members.h"
#include "Store.h"
#include "shell/MainWindowView.h"
#include "lists/ContractListScreen.h"
#include "lists/ContractListView.h"
#include "app/ListRowsView.h"
#include "menu/MainMenuScreen.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kaden::test {

// What differs between test contracts; add() fills in the rest. The first two members have no
// default, so a short brace list such as {name, number} is enough for a contract of 10 May 2024.
struct ContractSpec {
    QString tname;
    QString yobia;
    int year = 2024;
    int month = 5;
    int day = 10;
    // Further fields by their stored name. They are applied last and so replace both the fixed
    // defaults and the values worked out from the date.
    QMap<QString, QString> more;
};

class ListFixture : public Session {
public:
    // A member of its own, without contracts until the test stores them.
    static constexpr const char* member = "tenpo";
    static constexpr const char* password = "tenpo2025";

    // The caller's settings win over the defaults: {"year", "2020"} changes the year and leaves
    // mon at 6 unless given as well. The first loop covers the default names, the second adds
    // names that have no default here.
    explicit ListFixture(const QMap<QString, QString>& settings = {}) {
        const QMap<QString, QString> base = {{"year", "2025"},     {"mon", "6"},       {"mday", "20"},
                                             {"startnen", "2005"}, {"setuyobie", "1"}, {"syokiwa", "0"},
                                             {"setuyobiy", "1"}};
        for (auto it = base.cbegin(); it != base.cend(); ++it)
            server.setSetting(it.key(), settings.value(it.key(), it.value()));
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            server.setSetting(it.key(), it.value());
        // No head-office message holds the menu up.
        server.office().store().exec(QStringLiteral("DELETE FROM messages WHERE site = 'velmaron'"));
        client = std::make_unique<Client>(home, server.address(), true);
        // The id is kept because every contract stored later is tied to this member.
        memberId = members::create(server.office().store(), QStringLiteral("velmaron"),
                                   {QStringLiteral("1009"),
                                    QLatin1String(member),
                                    QLatin1String(password),
                                    QStringLiteral("てんぽ電機"),
                                    QString(),
                                    {}});
    }

    // True once the menu has come to rest, not as soon as the login is accepted, so a test can
    // press menu buttons right after it. The using line below keeps the base class's login
    // overloads, which this one would otherwise hide.
    bool login() {
        return client->login(QLatin1String(member), QLatin1String(password)) &&
               client->stepUntil([this] { return menu()->state() == MainMenuScreen::State::stop; });
    }
    using Session::login;

    // Stores a five-year contract with a price of 100000. The end is the start plus five years
    // less one day, so 2024-5-10 ends on 2029-5-9. The day is lowered by plain subtraction, so
    // pass a day of 2 or later. The processing date is a separate argument and does not follow the
    // contract's year; tests with other years pass their own.
    qint64 add(const ContractSpec& c, const QDate& processed = QDate(2024, 5, 10)) {
        QMap<QString, QString> v = {{"sibid", QLatin1String(member)},
                                    {"tname", c.tname},
                                    {"sumai", QStringLiteral("東京都港区芝公園4-2-8")},
                                    {"yubin", QStringLiteral("105-0011")},
                                    {"denwa", QStringLiteral("03-5555-0101")},
                                    {"kanri", QStringLiteral("てんぽ電機")},
                                    {"snenw", QString::number(c.year)},
                                    {"stuki", QString::number(c.month)},
                                    {"sniti", QString::number(c.day)},
                                    {"fkana", QStringLiteral("けんさく")},
                                    {"maker", QStringLiteral("東栄電機")},
                                    {"hinme", QStringLiteral("冷蔵庫")},
                                    {"keisi", QStringLiteral("GR-123")},
                                    {"seiba", QStringLiteral("SN001")},
                                    {"kinga", QStringLiteral("100000")},
                                    {"honen", QStringLiteral("5")},
                                    {"hokin", QStringLiteral("5000")},
                                    {"hnitn", QString::number(c.year)},
                                    {"hnitt", QString::number(c.month)},
                                    {"hniti", QString::number(c.day)},
                                    {"hoyuu", QString::number(c.year + 5)},
                                    {"hoyut", QString::number(c.month)},
                                    {"hoyun", QString::number(c.day - 1)},
                                    {"yobia", c.yobia},
                                    {"yobic", QStringLiteral("1500")},
                                    {"yobid", QStringLiteral("1000")},
                                    {"yobie", QStringLiteral("2500")},
                                    {"yobif", QStringLiteral("1")},
                                    {"yobih", QStringLiteral("20000")},
                                    {"yobi1", QStringLiteral("0")},
                                    {"yobi5", QStringLiteral("0")},
                                    {"yobi9", QStringLiteral("500,250")}};
        // insert() on a QMap replaces an existing key, which is what lets an entry of more
        // override a default above.
        for (auto it = c.more.cbegin(); it != c.more.cend(); ++it)
            v.insert(it.key(), it.value());
        return contracts::insert(server.office().store(), QStringLiteral("velmaron"), memberId, v, processed);
    }

    // `count` contracts named prefix + k, warranty numbers W<prefix>-k, all on
    // one day, so that the newest (highest k) comes first.
    void addMany(const QString& prefix, int count, const QString& yobiaHead) {
        // A single transaction around all inserts. Stored in rising k, the last one is the newest.
        server.office().store().transaction([&] {
            for (int k = 1; k <= count; ++k)
                add({prefix + QString::number(k), yobiaHead + QString::number(k)});
        });
    }

    ContractListScreen* list() {
        return qobject_cast<ContractListScreen*>(menu()->child(QStringLiteral("ichiranmc")));
    }
    ContractListView* view() { return client->window()->findChild<ContractListView*>(); }

    // The main menu's list button, then the search form.
    bool openList() {
        menu()->fields.userPress(QStringLiteral("hyouzibutton"), 300);
        return client->stepUntil([this] { return list()->state() == ContractListScreen::State::form; });
    }
    bool waitFor(ContractListScreen::State s) {
        return client->stepUntil([this, s] { return list()->state() == s; });
    }
    // Settles after a press: back in the form or in the list view.
    bool settle() {
        return client->stepUntil([this] {
            const auto s = list()->state();
            return s == ContractListScreen::State::form || s == ContractListScreen::State::list;
        });
    }

    template <class W = QWidget> W* find(QWidget* root, const QString& name) {
        return root->findChild<W*>(name);
    }
    // Works on the contract list's form, which must be open. The widget and the screen's field are
    // emptied separately, because clearing a QLineEdit from code does not count as a user edit.
    void type(const QString& field, const QString& text) {
        auto* e = find<QLineEdit>(view(), field);
        e->clear();
        list()->fields.userEdit(field, QString());
        e->setFocus();
        typeText(e, text);
    }
    // A real mouse click on the widget, so a disabled button stays without effect, as it would for
    // a clerk. userPress on the fields, used for the menu, does not go through a widget here.
    void press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void press(const QString& name) { press(find<QPushButton>(view(), name)); }

    // The whole window to PNG, with no notice left over it.
    QString shot(const QString& name) {
        App& a = client->app();
        // Both notice boxes are confirmed as a user would do it, then the client is stepped until
        // neither is visible. A notice still open would cover part of the picture.
        for (NoticeBox* box : {&a.gaidmc(), &a.gaidxmc()})
            if (box->isVisible()) box->pressOk();
        client->stepUntil([&a] { return !a.gaidmc().isVisible() && !a.gaidxmc().isVisible(); });
        return grabPng(client->window(), name);
    }

    // Counts from the start of the server, including requests made by logging in and searching.
    // Take the value before an action and compare the difference.
    int count(const char* command) const { return server.countCommand(QLatin1String(command)); }
    // The fields of the last request of a command, in order.
    QList<QPair<QString, QString>> lastFields(const char* command) {
        const auto all = server.office().received();
        // Searched from the newest request backwards. A command that was never sent gives an empty
        // list, for which valueOf() then answers with its marker.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->command == QLatin1String(command)) return it->fields;
        return {};
    }
    // The marker keeps a field that was not sent apart from one sent empty. If a name occurs
    // twice, the first value counts.
    static QString valueOf(const QList<QPair<QString, QString>>& fields, const QString& name) {
        for (const auto& f : fields)
            if (f.first == name) return f.second;
        return QStringLiteral("<absent>");
    }

    qint64 memberId = 0;
};

} // namespace kaden::test
