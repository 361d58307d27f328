#pragma once
#include "util/Export.h"
#include <QObject>
#include <QString>
#include <functional>

namespace kaden {

// The paging state shared by every list of the client. The server hands out
// blocks of `mainkankaku` records; the screen shows one page of `kankaku`
// rows of the block it holds. Moving inside a block only redisplays; crossing
// a block boundary asks the owner for a block re-read. The model never sends
// anything itself: the owner listens to blockReadWanted() (its `myomi`) and
// redisplayWanted() (its `myomiato`) and hands the new block back through
// takeBlock().
class KADEN_EXPORT PagedList : public QObject {
    Q_OBJECT
public:
    // The next control `listsaki`.
    enum class Next { hidden, max, nextOnly };
    // The previous control `listmae`.
    enum class Previous { hidden, min, previousOnly };
    // The four paging buttons.
    enum class Button { tugibutton, skipToEnd, maebotton, skipToStart };
    // What a button press led to.
    enum class Move { ignored, redisplay, blockRead };
    Q_ENUM(Next)
    Q_ENUM(Previous)
    Q_ENUM(Button)
    Q_ENUM(Move)

    static constexpr int defaultBlockSize = 60;

    explicit PagedList(int pageSize = 16, int blockSize = defaultBlockSize, QObject* parent = nullptr);

    // Values as a list screen holds them when it opens: 0, kankaku, 0, 0, 0, mainkankaku, 0.
    void reset();

    // A first read of a search: back to the first block, first page.
    void selectFirstBlock() { mainbase = 0; }

    // After the owner has read a block: `total` and `maintotal` from the reply,
    // `kihonmax` computed anew. `kihon` keeps what the paging action set.
    void takeBlock(int blockTotal, int allTotal);
    // After a first read: as takeBlock(), then the first page of the block.
    void takeFirstBlock(int blockTotal, int allTotal);

    // Rows of a page are numbered 1..kankaku; row n shows record kihon + n of
    // the block, or nothing when that is past `total`.
    int recordOfRow(int n) const { return kihon + n; }
    bool rowEmpty(int n) const { return recordOfRow(n) > total; }
    // Position of record i of the block among all matches.
    int ordinal(int i) const { return i + mainbase; }

    Next next() const;
    Previous previous() const;
    // Whether the current states of the two controls offer the button.
    bool offers(Button b) const;

    // A press on a paging button. Does nothing while the owner is busy or
    // when the controls do not show the button; otherwise applies the
    // paging rule and emits redisplayWanted() or blockReadWanted().
    Move press(Button b);

    // The owner's busy flag `dame`; presses are ignored while it returns true.
    void setBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }

    int kihon = 0;
    int kankaku = 16;
    int kihonmax = 0;
    int total = 0;
    int mainbase = 0;
    int mainkankaku = defaultBlockSize;
    int maintotal = 0;

signals:
    void blockReadWanted();
    void redisplayWanted();

private:
    Move apply(Button b);
    static int floorDiv(int a, int b);

    int m_pageSize;
    int m_blockSize;
    std::function<bool()> m_busy;
};

} // namespace kaden
