// The print preview, in a module of its own beside the client library. It is
// the one user of Qt Print Support, which the loader would otherwise map and
// bind at every start of the client; this way it comes in when the clerk
// first prints a customer's copy (app/PrintSheet.cpp loads it).
#include "app/PrintSheet.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

extern "C" Q_DECL_EXPORT void kadenPrintPreview(QWidget* parent, const kaden::PrintSheet& sheet) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(sheet.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(sheet.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&sheet](QPrinter* pr) {
        QPainter p(pr);
        sheet.paint(p, QRectF(QPointF(0, 0), pr->pageRect(QPrinter::DevicePixel).size()));
    });
    dialog.exec();
}
