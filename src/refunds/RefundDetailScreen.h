#pragma once
#include "RefundComputation.h"
#include "RefundForm.h"
#include "app/FormTable.h"
#include "app/Screen.h"
#include "util/Export.h"

namespace kaden {

// One stored refund claim in full, beside the contract data it carries, with
// a working compute button: `hahyouzimc`. The same screen serves the refund
// history of a contract and, configured for it, the pending applications of
// the confirmation module; the change / register and delete / withdraw
// buttons are disabled on both, and nothing typed here is sent.
class KADEN_EXPORT RefundDetailScreen : public ReadingScreen<RefundDetailScreen> {
    Q_OBJECT
public:
    enum class State { idle, opening, loop, kobetuloop, form, owari };
    Q_ENUM(State)

    // Where a detail reads its claim from and how it shows it.
    struct Configuration {
        const RefundReach* reach = nullptr;
        QString partsCommand;               // buhinyomu / kaiinbuhinyomu
        bool partsByMember = false;         // the parts read names the filing member (idwa)
        QString recordCommand;              // haraikobetuyomu / kariharaikobetuyomu
        bool recordByYearAndMember = false; // nenwa and kaiinidwa follow idnowa
        bool storeNameFromRecord = false;   // kanri from the stored hakanri, else the handed namedawa
        refundform::Buttons buttons;
        QString title, subtitle;

        // The claim of a contract's refund history.
        static const Configuration& history();
        // A pending application of the confirmation module.
        static const Configuration& application();
    };

    // Started with idnowax (the claim's hayobil), and as the list holds them
    // nenwax, kaiinidwa, namedawa, ruikeimodoshi. Finishes `closed` from the
    // cancel button (the list reads its rows again) and `cancelled` when the
    // claim was not found.
    RefundDetailScreen(App* app, Screen* list, const Configuration& configuration = Configuration::history());


    const Configuration& configuration() const { return m_config; }
    const FormTable& formTable() const { return m_table; }
    const RefundComputation& computation() const { return m_computation; }
    const RefundPicker& partsPicker() const { return m_parts; }
    // The buttons that never act.
    static const QStringList& lockedButtons();

    // Working values.
    QString ango, kotoshi, startnen, idnowax, nenwax, kaiinidwa, namedawa, ruikeimodoshi;

protected:
    friend StateScreen;
    friend ReadingScreen;
    void onEnter(State s);
    void readGoneBack() override;

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void fillForm();
    void readClaim();

    const Configuration& m_config;
    FormTable m_table;
    RefundComputation m_computation;
    RefundPicker m_parts;
};

} // namespace kaden
