#include "StyleView.h"

#include <QFont>
#include <QWidget>

namespace kaden {

void applyStyle(QWidget* window) {
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPointSize(12);
    window->setFont(f);
    window->setStyleSheet(QStringLiteral(R"(
QWidget { color: #1f2a37; }
kaden--ScreenView, QWidget#page { background: #f3f6fa; }
QWidget#titleBar { background: #1d4e89; }
QLabel#titleText { color: white; font-size: 18pt; font-weight: bold; }
QLabel#subtitleText { color: #dbe7f5; font-size: 12pt; }
QFrame#card { background: white; border: 1px solid #d5dde8; border-radius: 10px; }
QLabel { font-size: 12pt; }
QLabel[role="heading"] { font-size: 16pt; font-weight: bold; color: #1d4e89; }
QLabel[role="message"] { color: #b00020; font-size: 12pt; }
QLabel[role="hint"] { color: #1b7f3b; font-size: 12pt; }
QLabel[role="muted"] { color: #5b6b7f; font-size: 11pt; }
QLineEdit, QComboBox { font-size: 16pt; padding: 4px 8px; border: 1px solid #b8c4d4; border-radius: 6px; min-height: 30px; }
QLineEdit:focus, QComboBox:focus { border: 2px solid #2f6fb8; }
QLineEdit:disabled, QComboBox:disabled { background: #eceff3; color: #7a8796; }
QPushButton { font-size: 16pt; color: #ccffff; background: #2f6fb8; border: none; border-radius: 8px; padding: 8px 18px; min-height: 30px; }
QPushButton:hover { background: #3a80cf; }
QPushButton:pressed { background: #245a96; }
QPushButton:disabled { background: #b9c3cf; color: #eef2f6; }
QPushButton[flavor="secondary"] { background: #e6edf6; color: #1d4e89; border: 1px solid #b8c8dc; }
QPushButton[flavor="danger"] { background: transparent; color: #ff0000; font-size: 12pt; border: 1px solid #ff9a9a; }
QFrame[notice="true"] { background: #fffef7; border: 2px solid #c9b458; border-radius: 12px; }
QTextBrowser { background: white; border: 1px solid #d5dde8; border-radius: 8px; padding: 8px; }
)"));
}

} // namespace kaden
