#include "PrintSheet.h"

#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QStandardPaths>

#ifdef KADEN_PRINT_MODULE
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#endif

#ifdef KADEN_HAVE_PRINT
// app/preview/PrintPreview.cpp: in its own module or built in.
extern "C" {
using PreviewFunction = void (*)(QWidget* parent, const kaden::PrintSheet& sheet);
#ifndef KADEN_PRINT_MODULE
void kadenPrintPreview(QWidget* parent, const kaden::PrintSheet& sheet);
#endif
}
#endif

namespace kaden {

namespace {

printsheet::PathChooser& chooser() {
    // Created on first use, and returned by reference so that setPathChooser() can replace it.
    static printsheet::PathChooser c;
    return c;
}

// The faces the paper is set in, the first one there. The PDF's text layer
// (what copy, search and a screen reader get) is read back from each
// glyph's character in the face's character map, first character first; in
// Noto Sans CJK a kanji such as 山 or 田 shares its glyph with a Kangxi
// radical (⼭, ⽥) that comes earlier, so it would read back as the radical.
// The IPA and VL faces give each kanji a glyph of its own; Noto stays last,
// for a system without them.
const QStringList kSheetFaces = {QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                                 QStringLiteral("Noto Sans CJK JP")};

QFont sheetFont(const QStringList& faces, qreal pixels, bool bold = false) {
    QFont f;
    f.setFamilies(faces.isEmpty() ? kSheetFaces : faces);
    f.setStyleHint(QFont::SansSerif);
    // Without shaping each character is drawn with the glyph its character
    // map gives. Shaped, the digits after a Latin letter ("B27010001",
    // "NR-F500") take contextual glyphs that map back to no character, and
    // drop out of the text layer.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setBold(bold);
    return f;
}

} // namespace

void PrintSheet::paint(QPainter& p, const QRectF& page) const {
    p.save();
    // Sizes follow the page: 1 unit is a thousandth of its width.
    const qreal u = page.width() / 1000.0;
    const qreal left = page.left() + 80 * u, right = page.right() - 80 * u;
    qreal y = page.top() + 90 * u;
    p.setPen(Qt::black);

    // On A4 a unit is about a quarter of a millimetre: the title is some 8 mm high.
    QFont titleFont = sheetFont(faces, 34 * u, true);
    p.setFont(titleFont);
    const qreal titleH = QFontMetricsF(titleFont, p.device()).height();
    p.drawText(QRectF(left, y, right - left, titleH), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += titleH + 40 * u;

    QFont captionFont = sheetFont(faces, 19 * u, true);
    QFont valueFont = sheetFont(faces, 21 * u);
    const qreal rowH = QFontMetricsF(valueFont, p.device()).height() * 1.9;
    const qreal captionW = 260 * u;
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), qMax<qreal>(1, 1.2 * u)));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    for (const auto& [caption, value] : rows) {
        const QRectF cap(left, y, captionW, rowH), val(left + captionW + 20 * u, y, right - left - captionW - 20 * u,
                                                      rowH);
        p.fillRect(cap, QColor(0xF0, 0xF4, 0xF8));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        p.setFont(captionFont);
        p.drawText(cap.adjusted(16 * u, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
        p.setFont(valueFont);
        p.drawText(val, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, value);
        y += rowH;
        p.drawLine(QPointF(left, y), QPointF(right, y));
    }
    y += 40 * u;
    QFont footFont = sheetFont(faces, 17 * u);
    p.setFont(footFont);
    p.drawText(QRectF(left, y, right - left, page.bottom() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               footer);
    p.restore();
}

bool PrintSheet::writePdf(const QString& path) const {
    QPdfWriter w(path);
    if (!w.pageLayout().isValid()) return false;
    w.setPageSize(QPageSize(QPageSize::A4));
    // paint() draws its own margins, so the writer's are set to zero and its width and height
    // cover the whole sheet.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Must come before w.width() is read, which counts dots at this resolution. A4 is then about
    // 2480 wide, making a unit 2.48 and the title font 84 pixels.
    w.setResolution(300);
    w.setTitle(title);
    w.setCreator(QStringLiteral("kaden"));
    QPainter p;
    // Fails when the file cannot be opened for writing.
    if (!p.begin(&w)) return false;
    paint(p, QRectF(0, 0, w.width(), w.height()));
    return p.end();
}

namespace {

#ifdef KADEN_PRINT_MODULE
// The preview module sits beside the client library, wherever that was
// installed or built.
QString previewModulePath() {
    static const QString path = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&printsheet::canPrint), &info) || !info.dli_fname) return QString();
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/" KADEN_PRINT_MODULE);
    }();
    return path;
}

PreviewFunction previewFunction() {
    static const PreviewFunction f = [] {
        QLibrary module(previewModulePath());
        const auto found = reinterpret_cast<PreviewFunction>(module.resolve("kadenPrintPreview"));
        if (!found) qWarning("kaden: no print preview: %s", qPrintable(module.errorString()));
        // The module stays loaded: QLibrary unloads only when told to.
        return found;
    }();
    return f;
}
#endif

} // namespace

namespace printsheet {

bool canPrint() {
#if defined(KADEN_PRINT_MODULE)
    static const bool there = !previewModulePath().isEmpty() && QFileInfo::exists(previewModulePath());
    return there;
#elif defined(KADEN_HAVE_PRINT)
    return true;
#else
    return false;
#endif
}

bool preview(QWidget* parent, const PrintSheet& sheet) {
#if defined(KADEN_PRINT_MODULE)
    const PreviewFunction f = previewFunction();
    if (!f) return false;
    f(parent, sheet);
    return true;
#elif defined(KADEN_HAVE_PRINT)
    kadenPrintPreview(parent, sheet);
    return true;
#else
    Q_UNUSED(parent);
    Q_UNUSED(sheet);
    return false;
#endif
}

void setPathChooser(PathChooser c) { chooser() = std::move(c); }

Saved savePdf(QWidget* parent, const PrintSheet& sheet) {
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(sheet.fileStem + ".pdf");
    const QString path = chooser() ? chooser()(parent, suggested)
                                   : QFileDialog::getSaveFileName(parent, QStringLiteral("PDFで保存"), suggested,
                                                                  QStringLiteral("PDF (*.pdf)"));
    // An empty path means the user cancelled, which is kept apart from a failed write.
    if (path.isEmpty()) return Saved::notChosen;
    return sheet.writePdf(path) ? Saved::saved : Saved::failed;
}

QString savedText(Saved outcome) {
    switch (outcome) {
    case Saved::saved:
        return QStringLiteral("お客様控えをPDFで保存しました。");
    case Saved::failed:
        return QStringLiteral("お客様控えのPDFを保存できませんでした。");
    // Cancelling yields an empty text, so there is no message to show.
    case Saved::notChosen:
        break;
    }
    return QString();
}

} // namespace printsheet

} // namespace kaden
