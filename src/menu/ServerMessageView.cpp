#include "ServerMessageView.h"

#include "ServerMessagePanel.h"
#include "app/SoftShadow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace kaden {

namespace {

// The head office's bold words are drawn in the client's one face, thickened
// by a thin outline of their colour: the bold face of the Japanese font is a
// second font file of 20 MB, and loading it for a few words of a message
// costs the client some 3.5 MiB of memory for the rest of its run.
void boldFromTheRegularFace(QTextDocument* doc, const QColor& text) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat fmt = f.charFormat();
            if (fmt.fontWeight() <= QFont::Medium) continue;
            const QColor colour = fmt.foreground().style() == Qt::NoBrush ? text : fmt.foreground().color();
            fmt.setFontWeight(QFont::Normal);
            fmt.setTextOutline(QPen(colour, 0.7));
            QTextCursor c(doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(fmt);
        }
    }
}

} // namespace

ServerMessageView::ServerMessageView(ServerMessagePanel* panel, QWidget* parent) : ScreenView(panel, parent) {
    // The menu shows through the backdrop.
    setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("messageCard"));
    card->setMaximumWidth(760);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(card, 10);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(28, 22, 28, 22);
    lay->setSpacing(14);
    auto* heading = new QLabel(QStringLiteral("本部からのお知らせ"), card);
    heading->setProperty("role", QStringLiteral("heading"));
    lay->addWidget(heading);

    m_area = new QTextBrowser(card);
    m_area->setObjectName(QStringLiteral("hyouzi"));
    m_area->setAccessibleName(heading->text());
    m_area->setOpenLinks(false);
    m_area->setMinimumHeight(220);
    lay->addWidget(m_area, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ｏ　Ｋ"), card);
    m_ok->setObjectName(QStringLiteral("okdabutton"));
    m_ok->setAutoDefault(false);
    m_ok->setMinimumWidth(160);
    buttons->addWidget(m_ok);
    lay->addLayout(buttons);

    SoftShadow::attach(card, 16, QPoint(0, 6), QColor(0, 0, 0, 110), 14);

    auto show = [this, panel] {
        // Read into a document of its own, which is not laid out (that would
        // load the faces it names), and shown from there.
        QTextDocument read;
        read.setDefaultFont(m_area->document()->defaultFont());
        read.setHtml(panel->fields[QStringLiteral("hyouzi")]);
        boldFromTheRegularFace(&read, m_area->palette().color(QPalette::Text));
        m_area->clear();
        QTextCursor(m_area->document()).insertFragment(QTextDocumentFragment(&read));
    };
    connect(&panel->fields, &Fields::changed, this, [show](const QString& name) {
        if (name == QLatin1String("hyouzi"))
            show();
    });
    connect(m_area, &QTextBrowser::anchorClicked, panel, &ServerMessagePanel::onLinkClicked);
    // The OK waits for a mouse press.
    connect(m_ok, &QPushButton::pressed, panel, &ServerMessagePanel::onOkPressed);
    show();
}

} // namespace kaden
