#pragma once
// Driving modal dialogs from a test: act on a dialog once it is up, and a
// watchdog that closes whatever is still modal after a while, so a dialog
// that never gets its answer fails the test instead of hanging it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qftest {

// Runs AAct on the first modal window that is not AExcept (pass the outer
// dialog to reach one opened on top of it). Gives up after ATimeoutMs
// without calling AAct; the watchdog below then ends what is left.
inline void WhenModal(std::function<void(QWidget *)> AAct, QWidget *AExcept = nullptr, int ATimeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QWidget> except(AExcept);
    // Timed by the clock, not by ticks: a loaded machine fires fewer ticks.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, except, AAct, ATimeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool ready = modal && modal != except.data() && modal->isVisible();
        if (!ready && !clock->hasExpired(ATimeoutMs))
            return;
        timer->stop();
        timer->deleteLater();
        if (ready)
            AAct(modal);
    });
    timer->start(10);
}

// While it lives, rejects every modal dialog still open ATimeoutMs after
// the last reset, innermost first, and remembers that it had to.
class TModalWatchdog {
public:
    explicit TModalWatchdog(int ATimeoutMs = 15000)
    {
        FTimer.setInterval(ATimeoutMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (int i = 0; i < 10; ++i) {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal)
                    break;
                FFired = true;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                if (QApplication::activeModalWidget() == modal)
                    modal->hide();
            }
        });
        FTimer.start();
    }
    bool Fired() const { return FFired; }

private:
    QTimer FTimer;
    bool FFired = false;
};

} // namespace qftest
