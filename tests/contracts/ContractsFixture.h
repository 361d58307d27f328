#pragma once
// A logged-in client against the stand-in head office, for the contract
// screens' tests: the real main menu, its registration and calculator
// screens and their views inside the one window.
#include "Session.h"

#include "HeadOffice.h"
#include "app/App.h"
#include "shell/MainWindowView.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/CalculatorView.h"
#include "contracts/PostalCodeWatcher.h"
#include "contracts/RegistrationScreen.h"
#include "contracts/RegistrationView.h"
#include "menu/MainMenuScreen.h"
#include "menu/ServerMessagePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace kaden::test {

// Fills the registration form through the model, as the lists and the
// clerk would, for tests about what happens after.
inline void fillRegistration(RegistrationScreen& r, App& app, const QString& productIndex = QStringLiteral("1")) {
    Fields& f = r.fields;
    const QList<QPair<const char*, const char*>> typed = {{"yobia", "W-1001"},
                                                          {"tname", "佐藤花子"},
                                                          {"fkana", "サトウハナコ"},
                                                          {"yubin", "150-0002"},
                                                          {"sumai", "東京都渋谷区渋谷2-2"},
                                                          {"denwa", "03-5555-0000"},
                                                          {"keisi", "AX-1"},
                                                          {"kinga", "100000"}};
    for (const auto& [name, value] : typed)
        f.userEdit(QLatin1String(name), QString::fromUtf8(value));
    f.userChoose(QStringLiteral("zyumokucombo"), productIndex.toInt());
    f.userChoose(QStringLiteral("zyumokucombob"), 1);
    f.userChoose(QStringLiteral("nencombob"), 1);
    f.userChoose(QStringLiteral("tukicomboa"), f.items(QStringLiteral("tukicomboa")).indexOf(app.setuyomu("mon")));
    f.userChoose(QStringLiteral("niticomboa"), 10);
    f.userPress(QStringLiteral("playbutton"), 400);
}

class ContractSession : public Session {
public:
    // Settings pinned on the site before the client reads them.
    explicit ContractSession(const QList<QPair<QString, QString>>& settings = {}) : Session(settings) {
        // Two real postal codes, as the postal table holds them.
        QSqlQuery q(server.office().database());
        q.exec(QStringLiteral("INSERT OR REPLACE INTO postal_codes (code, address) VALUES "
                              "('1000001', '東京都千代田区千代田'), ('1500002', '東京都渋谷区渋谷')"));
    }

    bool login(const QString& id) { return Session::login(id, id); }

    RegistrationScreen* registration() {
        return static_cast<RegistrationScreen*>(menu()->child(QStringLiteral("tourokumc")));
    }
    CalculatorScreen* calculator() {
        return static_cast<CalculatorScreen*>(menu()->child(QStringLiteral("keisanmc")));
    }
    RegistrationView* registrationView() {
        return client->window()->findChild<RegistrationView*>(QStringLiteral("tourokumc"));
    }
    CalculatorView* calculatorView() {
        return client->window()->findChild<CalculatorView*>(QStringLiteral("keisanmc"));
    }

    bool openRegistration() {
        registration()->start();
        return client->stepUntil(
            [this] { return registration()->state() == RegistrationScreen::State::stopmae; });
    }
    bool openCalculator() {
        calculator()->start();
        return client->stepUntil([this] { return calculator()->state() == CalculatorScreen::State::form; });
    }
    bool stepUntilRegistrationIn(RegistrationScreen::State s) {
        return client->stepUntil([this, s] { return registration()->state() == s; });
    }

    // The newest stored contract of a member, by field name.
    QHash<QString, QString> lastContract(const QString& userid) {
        QSqlQuery q(server.office().database());
        q.prepare(QStringLiteral("SELECT c.* FROM contracts c JOIN members m ON m.id = c.member_id"
                                 " WHERE m.userid = ? ORDER BY c.id DESC LIMIT 1"));
        q.addBindValue(userid);
        QHash<QString, QString> row;
        if (q.exec() && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i).toString());
        return row;
    }
    int contractCount(const QString& userid) {
        QSqlQuery q(server.office().database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM contracts c JOIN members m ON m.id = c.member_id"
                                 " WHERE m.userid = ?"));
        q.addBindValue(userid);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    void fillRegistration(const QString& productIndex = QStringLiteral("1")) {
        test::fillRegistration(*registration(), app(), productIndex);
    }

    // Widgets of the registration form by field name.
    template <typename W = QWidget> W* widget(const char* name) {
        return registrationView()->findChild<W*>(QLatin1String(name));
    }

};

// Chooses item `index` of a closed combo box with the keyboard, as a user
// stepping down the list would.
inline void chooseWithKeys(QComboBox* combo, int index) {
    combo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

} // namespace kaden::test
