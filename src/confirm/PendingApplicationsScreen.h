#pragma once
#include "app/RowListScreen.h"

namespace kaden {

class ModuleShell;

// The pending refund applications `haraikakuninmc`: every application in one
// read, shown 20 rows a page. A row's button opens the application's detail
// `hahyouzimc` with its key and filing member; closing the detail reads the
// list again. The top button leaves the module.
class PendingApplicationsScreen : public ListScreen<PendingApplicationsScreen> {
    Q_OBJECT
    friend ListScreen;
    Q_PROPERTY(QString kaiinidwa MEMBER kaiinidwa)
    Q_PROPERTY(QString idnowax MEMBER idnowax)
public:
    enum class State { closed, go, loop, list, myomi, loop2, myomiato, owari };
    Q_ENUM(State)
    // Where a read with nothing to show returns to.
    static constexpr State kBack = State::list;

    explicit PendingApplicationsScreen(ModuleShell* shell);
    static const RowKind& pendingRow();
    static QString emptyAtFirstText();
    static QString emptyAtRereadText();
    static constexpr quint32 kEmptyRgb = 0x990000;

    void start() override;
    void onRowButton(int n, const QString& button) override;
    // topbutton
    void onTop();

    QString ango, kaiinidwa, idnowax;

Q_SIGNALS:
    // A row asked for the application detail (idnowax, kaiinidwa set).
    void detailWanted();

public:
    QString csvName() const override { return QStringLiteral("申請中の払戻し"); }

protected:
    void buildRead() override;
    QString setting(const QString& key) const override;
    void listNotice(const QString& text, quint32 rgb) override;
    QString emptyListText(bool first) const override;
    void childFinished(Screen* child, const Outcome& outcome) override;

private:
    void enter(State s);
    ModuleShell* m_shell;
};

} // namespace kaden
