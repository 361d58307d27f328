/*
 * Gives the client its look in one call: a base font for the application and the window, then one
 * style sheet set on the window, which reaches the widgets inside it. The views take part by
 * object names and dynamic properties such as role, flavor and tile, which the sheet's selectors
 * match. A name or property value changed in a view must be changed here too, or the widget falls
 * back to the plainer rules.
 */
#include "StyleView.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace kaden {

// Reaches beyond the window it is given: the font is set for the whole application, while the
// sheet covers the window and its descendants, those added later included.
void applyStyle(QWidget* window) {
    // The sheet names no font family, so the family comes from here.
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    // The base size for text that no rule sizes; where a rule has a font-size, as for QLabel and
    // QPushButton, the rule wins.
    f.setPointSize(12);
    // The application's font too: a view built later, when its screen first
    // opens, starts from it as one built with the window does.
    QApplication::setFont(f);
    // Set on the window as well, from where its children inherit it.
    window->setFont(f);
    // The more specific selector wins, and between equals the later one, so the order of the rules
    // matters. A hovered secondary button keeps #e6edf6, because its flavor rule ties with
    // QPushButton:hover and stands after it; inside menuHeader a longer selector turns it white. A
    // property set after a widget has been styled takes effect when the widget is polished again.
    // In a type selector "--" stands for "::", so kaden--ScreenView matches that class and those
    // derived from it. The raw string ends at the first closing parenthesis followed by a double
    // quote, so the sheet must not contain that pair.
    window->setStyleSheet(QStringLiteral(R"(
QWidget { color: #1f2a37; }
kaden--ScreenView, QWidget#page { background: #f3f6fa; }
QWidget#titleBar { background: #1d4e89; }
QLabel#titleText, QLabel[kadenTitle="true"] { color: white; font-size: 16pt; }
QLabel#subtitleText { color: #dbe7f5; font-size: 12pt; }
QFrame#card { background: white; border: 1px solid #d5dde8; border-radius: 10px; }
QLabel { font-size: 12pt; }
QLabel[role="heading"] { font-size: 16pt; color: #1d4e89; }
QLabel[role="message"] { color: #b00020; font-size: 12pt; }
QLabel[role="hint"] { color: #1b7f3b; font-size: 12pt; }
QLabel[role="muted"] { color: #5b6b7f; font-size: 12pt; }
QLineEdit, QComboBox { font-size: 12pt; padding: 4px 8px; border: 1px solid #b8c4d4; border-radius: 6px; min-height: 30px; }
QLineEdit:focus, QComboBox:focus { border: 2px solid #2f6fb8; }
QLineEdit:disabled, QComboBox:disabled { background: #eceff3; color: #7a8796; }
QLineEdit[frozen="true"], QComboBox[frozen="true"]:disabled { background: #eceff3; color: #3d4a5a; }
QPushButton { font-size: 12pt; color: #ccffff; background: #2f6fb8; border: none; border-radius: 8px; padding: 8px 18px; min-height: 30px; }
QPushButton:hover { background: #3a80cf; }
QPushButton:pressed { background: #245a96; }
QPushButton:disabled { background: #b9c3cf; color: #eef2f6; }
QPushButton[flavor="secondary"] { background: #e6edf6; color: #1d4e89; border: 1px solid #b8c8dc; }
QPushButton[flavor="danger"] { background: transparent; color: #ff0000; font-size: 12pt; border: 1px solid #ff9a9a; }
QPushButton[frozen="true"]:disabled { background: #dde3ea; color: #3d4a5a; border: none; }
QLabel#waitingIndicator { background: #1d4e89; color: white; border: 1px solid #e3eefa; border-radius: 10px; padding: 4px 12px; font-size: 12pt; }
QFrame[notice="true"] { background: #fffef7; border: 2px solid #c9b458; border-radius: 12px; }
QTextBrowser { background: white; border: 1px solid #d5dde8; border-radius: 8px; padding: 8px; }
/* ---- main menu and head-office messages (src/menu) ---- */
QWidget#menuHeader { background: #1d4e89; }
QWidget#menuHeader QLabel#maintitle { color: white; font-size: 16pt; }
QWidget#menuHeader QLabel#namedawax, QWidget#menuHeader QLabel#menuHonorific { color: #e3eefa; font-size: 12pt; }
QWidget#menuHeader QLabel#menuServerCaption { color: #1d4e89; background: #a9c4e4; border-radius: 8px; padding: 1px 8px; font-size: 12pt; }
QWidget#menuHeader QLabel#mainurlwa { color: #dbe7f5; font-size: 12pt; }
QWidget#menuHeader QLabel#nowlodingmc { background: #ffd166; color: #3d2c00; border-radius: 10px; padding: 3px 12px; font-size: 12pt; }
QWidget#menuHeader QPushButton { font-size: 12pt; padding: 6px 16px; min-height: 22px; border-radius: 8px; }
QWidget#menuHeader QPushButton[flavor="secondary"] { background: #e6edf6; color: #1d4e89; border: none; }
QWidget#menuHeader QPushButton[flavor="secondary"]:hover { background: white; }
QWidget#menuHeader QPushButton#shirasebutton { background: #ffd166; color: #3d2c00; }
QWidget#menuHeader QPushButton[flavor="danger"] { background: white; color: #ff0000; border: none; }
QFrame#menuRetry { background: #fdecea; border-bottom: 1px solid #f5c2c0; }
QPushButton[tile="true"] { background: white; border: 1px solid #d5dde8; border-radius: 14px; padding: 0; }
QPushButton[tile="true"]:hover { background: #f7faff; border: 2px solid #2f6fb8; }
QPushButton[tile="true"]:pressed { background: #e8f0fb; }
QPushButton[tile="true"]:disabled { background: #eef1f5; border: 1px dashed #c3ccd7; }
QLabel[tileCaption="true"] { font-size: 16pt; color: #1f2a37; }
QLabel[tileText="true"] { font-size: 11pt; color: #5b6b7f; }
QLabel[tileCaption="true"]:disabled, QLabel[tileText="true"]:disabled { color: #98a4b2; }
QLabel[tileGlyph="true"] { color: white; font-size: 16pt; border-radius: 14px; background: #2f6fb8; }
QLabel[accent="indigo"] { background: #4b5bb5; }
QLabel[accent="teal"] { background: #11898a; }
QLabel[accent="green"] { background: #2e8b57; }
QLabel[accent="orange"] { background: #d9822b; }
QLabel[accent="purple"] { background: #7a4fb0; }
QLabel[tileGlyph="true"]:disabled { background: #c5cdd6; }
QFrame#misuumc { background: #e4572e; border-radius: 12px; }
QFrame#misuumc QLabel { color: white; font-size: 12pt; background: transparent; }
QWidget#menuBody QLabel#nendo { font-size: 16pt; color: #1d4e89; }
QWidget#menuBody QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 30px; border: none; border-left: 1px solid #d5dde8; }
QWidget#menuBody QLabel#dropArrow { color: #1d4e89; font-size: 12pt; background: transparent; }
QLabel[menuStatus="plain"] { font-size: 16pt; color: #1f2a37; }
QLabel[menuStatus="open"] { font-size: 12pt; color: #1b7f3b; background: #e3f4e8; border-radius: 9px; padding: 2px 10px; }
QLabel[menuStatus="closed"] { font-size: 12pt; color: #b00020; background: #fdecea; border-radius: 9px; padding: 2px 10px; }
kaden--ServerMessageView { background: rgba(16, 32, 56, 120); }
QFrame#messageCard { background: white; border: 1px solid #d5dde8; border-radius: 14px; }
QTextBrowser#hyouzi { font-size: 14pt; background: #fbfcfe; }
/* ---- end of main menu ---- */
)"));
}

} // namespace kaden
