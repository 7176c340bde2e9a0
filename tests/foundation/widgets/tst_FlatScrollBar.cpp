// Scroll bars in the application's style: painted by the painting thread
// alone (never waiting for Qt's thread pool, however tall the bar), opaque,
// with a handle that reads against its groove and darkens under the mouse
// and while dragged.
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uFlatScrollBar.h"
#include "support/Contrast.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Keeps Qt's global thread pool from running anything else: its one thread
// waits until Release. Work handed to the pool meanwhile waits in its
// queue, so a caller that waits for such work does not return.
class TBlockedGlobalPool {
public:
    TBlockedGlobalPool() : FPool(QThreadPool::globalInstance()), FMax(FPool->maxThreadCount())
    {
        FPool->waitForDone();
        FPool->setMaxThreadCount(1);
        FPool->start([this] {
            FRunning.release();
            FRelease.acquire();
        });
        FRunning.acquire();
    }
    ~TBlockedGlobalPool()
    {
        Release();
        FPool->waitForDone();
        FPool->setMaxThreadCount(FMax);
    }
    void Release()
    {
        if (!FReleased.exchange(true))
            FRelease.release();
    }

private:
    QThreadPool *FPool;
    const int FMax;
    QSemaphore FRunning;
    QSemaphore FRelease;
    std::atomic<bool> FReleased{false};
};

// Runs APaint while the global pool is blocked. Should APaint wait for the
// pool, a watchdog frees the pool after a while so that it can end; the
// answer is whether that was needed.
template <class F>
bool NeededThePool(F APaint)
{
    TBlockedGlobalPool pool;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> freed{false};
    std::thread watchdog([&] {
        std::unique_lock l(lock);
        if (!ended.wait_for(l, std::chrono::seconds(3), [&] { return done; })) {
            freed = true;
            pool.Release();
        }
    });
    APaint();
    {
        std::lock_guard l(lock);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    return freed;
}

QImage Render(QScrollBar &ABar, QImage::Format AFormat)
{
    QImage image(ABar.size(), AFormat);
    image.fill(Qt::magenta);
    ABar.render(&image);
    return image;
}

// The style's options for ABar, as its paint event makes them.
class TInspectableBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider Option() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        return option;
    }
};

} // namespace

class TFlatScrollBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintsAloneOpaqueAndVisible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("light vertical") << false << Qt::Vertical << QImage::Format_RGB32;
        QTest::newRow("dark vertical") << true << Qt::Vertical << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("light horizontal") << false << Qt::Horizontal << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("dark horizontal") << true << Qt::Horizontal << QImage::Format_RGB32;
    }
    void paintsAloneOpaqueAndVisible()
    {
        QFETCH(bool, dark);
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QImage::Format, format);
        TAppTheme::Instance().Apply(dark);
        TInspectableBar bar(orientation);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        bar.setValue(300);
        // Far taller than the rows Qt's raster engine paints on one thread.
        bar.resize(orientation == Qt::Vertical ? QSize(bar.sizeHint().width(), 1400)
                                               : QSize(1400, bar.sizeHint().height()));

        QImage image;
        QVERIFY2(!NeededThePool([&] { image = Render(bar, format); }),
                 "painting the scroll bar waited for Qt's thread pool");

        const TFlatScrollBarColors colors = FlatScrollBarColors(bar.palette());
        QVERIFY(qftest::Contrast(colors.Handle, colors.Groove) >= 1.8);
        QVERIFY(qftest::Contrast(colors.HandlePressed, colors.Groove) > qftest::Contrast(colors.HandleHover, colors.Groove));
        QVERIFY(qftest::Contrast(colors.HandleHover, colors.Groove) > qftest::Contrast(colors.Handle, colors.Groove));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) == 255 && image.pixel(x, y) != QColor(Qt::magenta).rgb(),
                         qPrintable(QStringLiteral("pixel %1,%2 not painted opaque").arg(x).arg(y)));

        const QStyleOptionSlider option = bar.Option();
        const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(image.pixelColor(handle.center()), colors.Handle);
        // Between the handle and the far arrow: the groove.
        const QPoint groove = orientation == Qt::Vertical ? QPoint(handle.center().x(), handle.bottom() + 200)
                                                          : QPoint(handle.right() + 200, handle.center().y());
        QCOMPARE(image.pixelColor(groove), colors.Groove);
    }

    void handleFollowsMouseAndDrag_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("onHandle");
        QTest::addColumn<QString>("expected");
        const int hover = int(QStyle::State_Enabled | QStyle::State_MouseOver);
        const int pressed = hover | int(QStyle::State_Sunken);
        QTest::newRow("resting") << int(QStyle::State_Enabled) << false << "Handle";
        QTest::newRow("mouse over the handle") << hover << true << "HandleHover";
        QTest::newRow("mouse over the groove") << hover << false << "Handle";
        QTest::newRow("dragging") << pressed << true << "HandlePressed";
        QTest::newRow("pressing the groove") << pressed << false << "Handle";
    }
    void handleFollowsMouseAndDrag()
    {
        QFETCH(int, state);
        QFETCH(bool, onHandle);
        QFETCH(QString, expected);
        TAppTheme::Instance().Apply(false);
        TInspectableBar bar(Qt::Vertical);
        bar.setRange(0, 100);
        bar.setPageStep(20);
        bar.resize(bar.sizeHint().width(), 300);
        QStyleOptionSlider option = bar.Option();
        option.state = QStyle::State(state);
        option.activeSubControls = onHandle ? QStyle::SC_ScrollBarSlider : QStyle::SC_ScrollBarAddPage;

        QImage image(bar.size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
        }
        const TFlatScrollBarColors colors = FlatScrollBarColors(option.palette);
        const QColor wanted = expected == QLatin1String("HandleHover")     ? colors.HandleHover
                              : expected == QLatin1String("HandlePressed") ? colors.HandlePressed
                                                                           : colors.Handle;
        const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(image.pixelColor(handle.center()), wanted);
    }
};

QF_TEST_WIDGETS_MAIN(TFlatScrollBarTest)
#include "tst_FlatScrollBar.moc"
