#pragma once
#include "app/Screen.h"
#include "net/FormPairs.h"

#include <QString>

namespace kaden {

// The values a write-out takes from its parent at the moment it starts.
struct WriteOutSource {
    QString commandb; // kaiinkeiyakuen, tukikaiinkeiyakuen, kaiinharaimodo, tukikaiinharaimodo
    QString nendawa;  // the year
    QString loginId;  // the member's login ID (iddawa / kaiinidwa)
    QString ango;
    QString namedawa; // member name
    QString tukiwa;   // the month; only the contract list holds one
};

// A write-out panel: a printable page of the member's contracts (`keiyakumc`)
// or refunds (`haraihtmlcm`) that the server builds and the browser shows.
// The client sends no request of its own and waits for nothing. The main
// menu and the contract list each hold both panels; the parent sets its
// `commandb`, `nendawa` (and `tukiwa`) and starts the panel.
class WriteOutScreen : public Screen {
    Q_OBJECT
public:
    enum class Kind { keiyakumc, haraihtmlcm };
    // Which screen holds the panel; the contract write-out of the main menu
    // sends no month, its refund write-out an empty one.
    enum class Host { mainMenu, contractList };
    enum class State { idle };
    Q_ENUM(State)

    static constexpr const char* script = "kakidashi8.cgi";

    WriteOutScreen(Kind kind, App* app, Screen* parent);

    Kind kind() const { return m_kind; }
    static QString instanceNameOf(Kind kind);

    // The query fields, in the order the server lists them.
    static FormPairs query(Kind kind, Host host, const WriteOutSource& source);
    // The parent's values now (main menu or contract list).
    static bool sourceOf(const Screen* parent, Host* host, WriteOutSource* source);

    // Opens one page in a new browser window with the application's
    // urldasub (which shows the notice when that fails) and stays idle.
    // The parent's busy flag is left alone.
    void start() override;

private:
    Kind m_kind;
};

class ContractWriteOutScreen : public WriteOutScreen {
    Q_OBJECT
public:
    ContractWriteOutScreen(App* app, Screen* parent) : WriteOutScreen(Kind::keiyakumc, app, parent) {}
};

class RefundWriteOutScreen : public WriteOutScreen {
    Q_OBJECT
public:
    RefundWriteOutScreen(App* app, Screen* parent) : WriteOutScreen(Kind::haraihtmlcm, app, parent) {}
};

} // namespace kaden
