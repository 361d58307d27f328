#pragma once
#include "util/Export.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace kaden {

// A one-page paper a customer takes home (the customer's copy of a
// contract): a title, rows of caption and value, and a closing line. Laid
// out once, on a page of any size: the print preview, the printer and the
// PDF file show the same picture.
struct KADEN_EXPORT PrintSheet {
    QString title;
    QList<QPair<QString, QString>> rows;
    QString footer;
    // A suggested file name, without folder and extension.
    QString fileStem;
    // The faces it is set in, the first one there; empty: the sheet's own
    // (PrintSheet.cpp says why those).
    QStringList faces;

    // Paints the sheet on a page of that size, in the painter's units.
    void paint(QPainter& p, const QRectF& page) const;
    // An A4 PDF with the text and its fonts embedded; false when it could not be written.
    bool writePdf(const QString& path) const;
};

namespace printsheet {

// Whether this build can print (Qt Print Support is not on every platform).
KADEN_EXPORT bool canPrint();
// The print preview, from which the clerk prints; false when it could not be
// opened (this build cannot print, or its preview module would not load).
KADEN_EXPORT bool preview(QWidget* parent, const PrintSheet& sheet);
// Where a PDF goes: a save dialog asks, unless a test gives its own chooser.
using PathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
KADEN_EXPORT void setPathChooser(PathChooser chooser);
// Asks for the file and writes the PDF.
enum class Saved { notChosen, saved, failed };
KADEN_EXPORT Saved savePdf(QWidget* parent, const PrintSheet& sheet);
KADEN_EXPORT QString savedText(Saved outcome); // "" when no file was chosen

} // namespace printsheet

} // namespace kaden
