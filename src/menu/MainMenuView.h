#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

#include <QHash>

class QBoxLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

namespace kaden {

class MainMenuScreen;

// The main menu: a header with the site, the member and the server; a grid
// of large function tiles; the year selector beside the two write-out
// buttons; help and exit. Wide windows put the write-outs beside the tiles,
// narrow (tablet) windows below them.
class KADEN_EXPORT MainMenuView : public ScreenView {
    Q_OBJECT
public:
    MainMenuView(MainMenuScreen* model, QWidget* parent);

    static constexpr int kWideFrom = 1100; // window width from which the columns sit side by side
    bool wideLayout() const { return m_wide; }
    QWidget* unmatchedBadge() const { return m_badge; }
    QLabel* tileDescription(const QString& button) const { return m_descriptions.value(button); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* buildHeader();
    QWidget* buildRetryBanner();
    QWidget* buildWriteOutCard();
    QWidget* buildStatusCard();
    void makeTile(const QString& name, const QString& glyph, const QString& accent);
    void arrange(bool wide);
    void refresh();

    MainMenuScreen* m_menu;
    QStringList m_tileNames;
    QHash<QString, QLabel*> m_descriptions;
    QGridLayout* m_tiles = nullptr;
    QBoxLayout* m_body = nullptr;
    QBoxLayout* m_writeOutButtons = nullptr;
    QFrame* m_writeOutCard = nullptr;
    QWidget* m_side = nullptr;
    QBoxLayout* m_sideLayout = nullptr;
    QList<QLabel*> m_status;
    QWidget* m_badge = nullptr;
    QWidget* m_retry = nullptr;
    bool m_wide = true;
    bool m_arranged = false;
};

} // namespace kaden
