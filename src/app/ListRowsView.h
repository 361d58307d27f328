#pragma once
#include "util/Export.h"
#include "PagedList.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <array>
#include <functional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kaden {

class RowListScreen;
struct RowState;
class RowLines;

// A column of the rows: the row field it shows, its heading, and its share
// of the width.
struct KADEN_EXPORT RowColumn {
    QString field;
    QString heading;
    int stretch = 1;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int minWidth = 0; // in pixels, for text that must not be cut (dates)
    // Texts the column always shows whole (the longest warranty numbers):
    // it is at least as wide as the widest of them in the rows' font, and
    // its heading. A column without them takes its share and cuts the rest.
    QStringList fits = {};
    // The row number: exactly as wide as the widest number of the list
    // (its digits) or its heading, whichever is wider.
    bool ordinal = false;
    // Narrow (the buttons under the texts), the column goes to that second
    // line too, before the buttons, and leaves the first to the others.
    bool secondLine = false;
    // The column's values of up to this many characters show whole (the
    // warranty numbers): it is as wide as the widest value the block held
    // has, counting the first this many characters of a longer one, which
    // is cut with its tooltip. Sized once per block read, never on a page
    // move; what the block does not use is left to the other columns.
    int wholeUpTo = 0;
    // Never narrower than this many full-width characters (a typical name
    // or product, in the rows' font): the others take their shares of what
    // is left. Beyond it the column takes its share like any other.
    int leastChars = 0;
    // Where a text too long for the column is cut: at its end, or at its
    // start where the end tells the rows apart (an address's town and street).
    Qt::TextElideMode cut = Qt::ElideRight;
};

// How a list shows its rows: the columns, the button labels and the mark pictures' texts.
struct KADEN_EXPORT RowLook {
    QList<RowColumn> columns;
    QHash<QString, QString> buttonLabels;
    QHash<QString, QString> markLabels;
    QHash<QString, quint32> markColours;
};

// One row panel `varN`: its fields, marks and buttons, with the highlight bar
// painted behind it.
class KADEN_EXPORT ListRowView : public QWidget {
    Q_OBJECT
public:
    ListRowView(RowListScreen* model, const RowLook& look, int n, QWidget* parent);
    void showState(const RowState& state);
    int number() const { return m_n; }
    // The field's text as shown, "" for an empty row.
    QString fieldText(const QString& field) const;
    QPushButton* button(const QString& name) const { return m_buttons.value(name); }
    QLabel* mark(const QString& name) const { return m_marks.value(name); }
    QLabel* fieldCell(const QString& field) const { return m_fields.value(field); }
    // The room the marks take at the row's start, 0 without marks.
    int marksWidth() const;
    // Narrow: the buttons on a second line.
    void setCompact(bool compact);
    // Narrow: where the second line's texts start.
    void setIndent(int indent);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RowListScreen* m_model;
    int m_n;
    bool m_empty = true;
    QWidget* m_marksBox = nullptr;
    QHash<QString, QLabel*> m_fields;
    QHash<QString, QLabel*> m_marks;
    QHash<QString, QPushButton*> m_buttons;
    QStringList m_titleFields; // the columns that name the row
    RowLines* m_lines = nullptr;
};

// The rows of a list page with the two paging controls `listmae` and
// `listsaki` beneath them (a list without paging leaves them out). Follows
// the model: every redisplay evaluates the rows and controls anew.
class KADEN_EXPORT ListRowsView : public QWidget {
    Q_OBJECT
public:
    ListRowsView(RowListScreen* model, const RowLook& look, QWidget* parent, bool withPaging = true);

    ListRowView* row(int n) const { return m_rows.value(n - 1); }
    int rowCount() const { return int(m_rows.size()); }
    QWidget* listmae() const { return m_listmae; }
    QWidget* listsaki() const { return m_listsaki; }
    void refresh();
    // Below this width a row's buttons go under its texts.
    static constexpr int kCompactBelow = 1100;

    // Where 「CSVで保存」 writes: a save dialog asks, unless a test or a
    // platform gives its own way (the suggested name in, a path or "" out).
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setSavePathChooser(SavePathChooser chooser) { m_chooser = std::move(chooser); }
    QPushButton* csvButton() const { return m_csvButton; }
    QProgressBar* csvProgress() const { return m_csvProgress; }
    QPushButton* csvCancelButton() const { return m_csvCancel; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refreshBars();
    // Sets the fitted columns' widths on the headings and every row.
    void fitColumns();
    // Which block is held: the reply, where it starts and how many records.
    std::array<int, 3> blockKey() const;
    // The values of a row field in the block held, each cut to `upTo` characters.
    QStringList blockValues(const QString& field, int upTo) const;
    void saveCsv();
    void refreshCsv();
    // A paging button, placed in its control.
    QPushButton* pagingButton(QWidget* control, const QString& name, const QString& text,
                              PagedList::Button b);

    RowListScreen* m_model;
    bool m_paging;
    QList<ListRowView*> m_rows;
    QWidget* m_listmae = nullptr;
    QWidget* m_listsaki = nullptr;
    QPushButton* m_maebotton = nullptr;
    QPushButton* m_maeSkip = nullptr;
    QPushButton* m_tugibutton = nullptr;
    QPushButton* m_sakiSkip = nullptr;
    QLabel* m_position = nullptr;
    RowLook m_look;
    QWidget* m_head = nullptr;
    QWidget* m_rowScroll = nullptr;
    RowLines* m_headLines = nullptr;
    QHash<QString, QLabel*> m_headCells;
    int m_ordinalDigits = 0;
    std::array<int, 3> m_fittedBlock = {-1, -1, -1}; // the block the columns were fitted to

    SavePathChooser m_chooser;
    QPushButton* m_csvButton = nullptr;
    QProgressBar* m_csvProgress = nullptr;
    QPushButton* m_csvCancel = nullptr;
};

} // namespace kaden
