#pragma once
#include "util/Export.h"
#include "FeeComputation.h"
#include "app/FormTable.h"
#include "app/HandOvers.h"
#include "app/PrintSheet.h"
#include "app/Screen.h"

namespace kaden {

class FormDraft;
class PostalCodeWatcher;
class QuestionPanel;
class YearWatcher;

// Contract registration `tourokumc`: a child panel of the main menu where a
// store registers a warranty contract for a customer. Reads the product and
// maker lists, takes what it was started with (a RegistrationEntry: a
// contract row's customer or the calculator's quote), checks and computes,
// sends the contract with `keiyakutouroku` (and the first-contract reward
// with `hatukeiyaku`) and offers the done panel.
class KADEN_EXPORT RegistrationScreen : public StateScreen<RegistrationScreen> {
    Q_OBJECT
public:
    // kakunin: the contract's outcome was not known; the head office is
    // asked (again, until it answers) whether it holds it.
    enum class State { idle, opening, loop, stopmae, tyoufukuloop, tyoufuku, sending, loop2, reward, loop3, owarimae,
                       kakunin };
    Q_ENUM(State)

    RegistrationScreen(App* app, Screen* parent);

    void start() override;
    // How this opening was entered (a chosen customer counts too).
    const RegistrationEntry& entry() const { return m_entry; }

    // The form as data: every control with its rule, colour and tab order.
    static const FormTable& formTable();
    // The states in which the form is on its way (the duplicate check, its
    // question, the contract, the reward): the form takes no edits.
    static const QList<State>& sendingStates();
    // The fields that the done panel's buttons empty.
    static const QStringList& sameCustomerEmpties();
    static const QStringList& newCustomerEmpties();
    // Free text that travels with "&" and "=" replaced.
    static const QStringList& freeTextFields();
    // The request of keiyakutouroku, fields after `ango`, from the form.
    FormPairs registrationFields() const;

    // Handlers the view calls besides the Fields events.
    void onPointerLeft(const QString& name); // `snenw`: the year watcher

    FeeComputation& fee() { return m_fee; }
    const FeeComputation& fee() const { return m_fee; }
    PostalCodeWatcher* ubinmc() const { return m_ubinmc; }
    YearWatcher* checkmc() const { return m_checkmc; }
    // The unsent entries kept on disk, per member.
    FormDraft* draft() const { return m_draft; }
    // The question when the contract looks like one already stored.
    QuestionPanel* tyoufukumc() const { return m_tyoufukumc; }
    static QString duplicateQuestion();
    // Ticks between two tries to find out a contract's unknown outcome.
    static constexpr int kFindOutRetryTicks = 10 * 30;
    // What the clerk is told while the outcome is found out, and then.
    static QString findingOutText();
    static QString foundStoredText(const QString& idnow);
    static QString foundNotStoredText();
    // The customer's copy of the contract on the form (the done panel prints it).
    PrintSheet customerCopy() const;
    // How saving the copy went, told as a notice.
    void copySaved(printsheet::Saved outcome);
    // The question when the head office could not say whether the contract
    // is stored already (no answer, a refusal, an answer without its count).
    static QString uncheckedQuestion();
    // The lines that name the stored contracts of a `tyoufukuyomu` reply; empty
    // when it names none (or is not such a reply: a head office without the
    // command).
    static QStringList duplicateLines(const std::function<QString(const QString&)>& mapyomu);
    // Label of the period switch `sankakumc` for its current state.
    QString periodLabel() const;
    // The own-store fee display is covered (both own-store rates "0").
    bool ownStorePanelCovers() const { return m_ownStoreCovered; }

    // Working values.
    QString ango, startnen, kotoshi;
    QString hatucheck;  // member's first-contract flag, as taken when the form was filled
    QString henkinsuru; // reward decision of the last first contract

Q_SIGNALS:
    // The customer search was asked for with at least one key; the search
    // panel `kensakumc` (a catalogued child) has already been started when
    // it exists.
    void customerSearchRequested();

protected:
    friend StateScreen;
    void onEnter(State s);
    // kakunin: the next try to find out a lost contract's outcome.
    void tick() override;
    // The customer search chose a customer.
    void childFinished(Screen* child, const Outcome& outcome) override;

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void onEntered(const QString& name);
    void onLeft(const QString& name);
    void fillForm();
    void takeHandOvers();
    void submit(int y);
    void askForDuplicates();
    void duplicatesAnswered();
    void askUnchecked(const QString& why);
    void askWhetherStored();
    void storedAnswered();
    void contractStored(const QString& idnow);
    void sendContract();
    void sendReward();
    void rewardFailed(const QString& refusal);
    void closing();
    void emptyFields(const QStringList& names);
    void notice(const QString& text, quint32 rgb, int y = -1);
    // The member's value of that name from the session.
    QString memberValue(const QString& name) const;
    FieldAccess access();

    FeeComputation m_fee;
    PostalCodeWatcher* m_ubinmc = nullptr;
    YearWatcher* m_checkmc = nullptr;
    FormDraft* m_draft = nullptr;
    QuestionPanel* m_tyoufukumc = nullptr;
    QStringList m_makers;
    RegistrationEntry m_entry;
    bool m_entryTaken = false;
    bool m_ownStoreCovered = false;
    int m_noticeY = -1;
    int m_retryIn = 0; // kakunin: ticks to the next try, 0 while one is out
};

} // namespace kaden
