#pragma once
#include "RefundComputation.h"
#include "app/FormTable.h"
#include "app/Screen.h"
#include "net/ReplyMap.h"
#include "util/Export.h"

namespace kaden {

class FormDraft;

// Refund claim registration `modoshimc`, a child of the contract list: a
// store files a claim for a repair of a product under one of its contracts.
// Reads the part names and repair contents (`buhinyomu`) and the contract
// (`keiyakukobetuyomu`), lets the clerk describe the repair, its costs and
// dates, computes the refund amount, checks it and files the claim with
// `kaiinharaitouroku`. Started with the row's idnowa, nenwa, tukiwa,
// namedawa and the list's kaiinidwa; finishes `stored` after a filed claim,
// `closed` from the cancel button (the list reads its page again after
// both) and `cancelled` when there was no contract to show.
class KADEN_EXPORT RefundRegistrationScreen : public ReadingScreen<RefundRegistrationScreen> {
    Q_OBJECT
public:
    // kakunin: the claim's outcome was not known; the member's pending
    // applications are read (again, until the head office answers) to find it.
    enum class State { idle, opening, loop, kobetuloop, stopmae, touroku, loop2, owari, kakunin };
    Q_ENUM(State)

    RefundRegistrationScreen(App* app, Screen* list);


    static const FormTable& formTable();

    RefundComputation& computation() { return m_computation; }
    const RefundPicker& partsPicker() const { return m_parts; }
    const RefundPicker& repairPicker() const { return m_repairs; }
    // The contract record as read, and the pairs of the claim the form would file now.
    QString contract(const QString& key) const { return mapLookup(m_contract, key); }
    QList<QPair<QString, QString>> claimPairs() const;
    // The unsent claim kept on disk, per member and contract.
    FormDraft* draft() const { return m_draft; }

    // Working values.
    QString kotoshi, startnen, ango, idnowa, nenwa, tukiwa, namedawa, kaiinidwa;

    // The notices of a claim that was not filed.
    static QString notStoredText();
    static QString outcomeUnknownText();
    static QString filedText();
    // Finding out a claim's unknown outcome: while, and then.
    static QString findingOutText();
    static QString foundFiledText();
    static QString foundNotFiledText();
    static constexpr int kFindOutRetryTicks = 10 * 30;

protected:
    // kakunin: the next try to find out a lost claim's outcome.
    void tick() override;
    friend StateScreen;
    friend ReadingScreen;
    void onEnter(State s);
    void readGoneBack() override;

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void fillForm();
    void readContract();
    void submit();
    void askWhetherFiled();
    bool pendingHoldsTheClaim() const;
    GuaranteeSource guaranteeSource() const;

    RefundComputation m_computation;
    RefundPicker m_parts;
    RefundPicker m_repairs;
    ReplyMap m_contract;
    int m_retryIn = 0; // kakunin: ticks to the next try, 0 while one is out
    FormDraft* m_draft = nullptr;
};

} // namespace kaden
