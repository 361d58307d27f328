#pragma once
#include "util/Export.h"
#include "FormTable.h"
#include "Screen.h"

namespace kaden {

// A question put over a form, with two answers: whether to restore an
// unfinished entry, whether to register a contract that looks like one
// already stored. The form asks and hears the answer through answered();
// while the question is shown the form is busy, so none of its buttons act.
class KADEN_EXPORT QuestionPanel : public StateScreen<QuestionPanel> {
    Q_OBJECT
public:
    enum class State { idle, asking };
    Q_ENUM(State)

    // yes / no: the labels of the two buttons, the first the one Enter presses.
    QuestionPanel(const QString& instanceName, App* app, Screen* form, const QString& yes, const QString& no);

    // Shows the question (lines split by "\r") and the detail under it.
    void ask(const QString& text, const QString& detail = {});
    // Takes the question away without an answer (the form closes).
    void withdraw();
    bool asking() const { return state() == State::asking; }

    const FormTable& table() const { return m_table; }

Q_SIGNALS:
    void answered(bool yes);

protected:
    friend StateScreen;
    void onEnter(State) {}

private:
    void onPressed(const QString& name);
    FormTable m_table;
};

} // namespace kaden
