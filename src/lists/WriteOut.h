#pragma once
#include "util/Export.h"
#include "app/Screen.h"
#include "net/FormPairs.h"

#include <QString>

namespace kaden {

// A write-out panel: a printable page of the member's contracts (`keiyakumc`)
// or refunds (`haraihtmlcm`) that the server builds and the browser shows.
// The client sends no request of its own and waits for nothing. The main
// menu and the contract list each hold both panels and start them with
// `commandb`, `nendawa`, `idwa`, `namedawa` and, from the contract list, `tukiwa`.
class KADEN_EXPORT WriteOutScreen : public Screen {
    Q_OBJECT
public:
    enum class Kind { keiyakumc, haraihtmlcm };
    enum class State { idle };
    Q_ENUM(State)

    static constexpr const char* script = "kakidashi8.cgi";

    WriteOutScreen(Kind kind, App* app, Screen* parent);

    Kind kind() const { return m_kind; }
    static QString instanceNameOf(Kind kind);

    // The query fields, in the order the server lists them, from the
    // values handed over. A parent without a month (the main menu) hands
    // none: its contract write-out sends no month, its refund write-out an
    // empty one.
    FormPairs query(const Values& handOver) const;

    // Opens one page in a new browser window with the application's
    // urldasub (which shows the notice when that fails) and stays idle.
    // The parent's busy flag is left alone.
    void start() override;

private:
    Kind m_kind;
};

class KADEN_EXPORT ContractWriteOutScreen : public WriteOutScreen {
    Q_OBJECT
public:
    ContractWriteOutScreen(App* app, Screen* parent) : WriteOutScreen(Kind::keiyakumc, app, parent) {}
};

class KADEN_EXPORT RefundWriteOutScreen : public WriteOutScreen {
    Q_OBJECT
public:
    RefundWriteOutScreen(App* app, Screen* parent) : WriteOutScreen(Kind::haraihtmlcm, app, parent) {}
};

} // namespace kaden
