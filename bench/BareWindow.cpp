// bench-bare-window: the baseline of the client's start-up figures. A bare
// Qt Widgets window of the client's size with a Japanese label in the
// client's font; on its first frame it turns to a second page (a heading, two
// fields and a button, as a small form) and ends after that page's first
// frame. Prints one line of figures for bench-startup:
//   first-frame-ms second-page-ms rss-first-kib rss-second-kib
// The times run from the moment in KADEN_BENCH_T0_NS (CLOCK_MONOTONIC, set by
// the runner just before it starts this process).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

double sinceStart() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    const char* t0 = std::getenv("KADEN_BENCH_T0_NS");
    return t0 ? (now - std::strtod(t0, nullptr)) / 1e6 : 0.0;
}

long peakKib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Calls `done` after the first frame in which `widget` was painted.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> done) : m_widget(widget), m_done(std::move(done)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_widget && e->type() == QEvent::Paint && m_done) {
            // The frame is flushed when the paint pass that holds this event ends.
            QTimer::singleShot(0, qApp, std::exchange(m_done, nullptr));
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_done;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(12);
    QApplication::setFont(font);

    QStackedWidget window;
    window.setWindowTitle(QStringLiteral("家電長期保証 会員"));
    auto* label = new QLabel(QStringLiteral("サーバーへの接続"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.addWidget(label);

    double first = 0;
    long rssFirst = 0;
    std::unique_ptr<FirstPaint> secondFrame;
    FirstPaint firstFrame(label, [&] {
        first = sinceStart();
        rssFirst = peakKib();
        auto* page = new QWidget(&window);
        auto* lay = new QVBoxLayout(page);
        auto* heading = new QLabel(QStringLiteral("ログイン"), page);
        lay->addWidget(heading);
        lay->addWidget(new QLineEdit(page));
        lay->addWidget(new QLineEdit(page));
        lay->addWidget(new QPushButton(QStringLiteral("ログイン"), page));
        window.addWidget(page);
        window.setCurrentWidget(page);
        secondFrame = std::make_unique<FirstPaint>(heading, [&] {
            std::printf("%.3f %.3f %ld %ld\n", first, sinceStart(), rssFirst, peakKib());
            std::fflush(stdout);
            QApplication::exit(0);
        });
    });
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
