#pragma once
#include "util/Export.h"
#include "ScreenView.h"

namespace kaden {

class QuestionPanel;

// The question as a card over the dimmed form: the text, its detail and the
// two answers. Enter gives the first answer, Esc the second.
class KADEN_EXPORT QuestionView : public ScreenView {
    Q_OBJECT
public:
    QuestionView(QuestionPanel* model, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QuestionPanel* m_model;
};

} // namespace kaden
