#include "ui/uFadeOverlay.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>

TFadeOverlay::TFadeOverlay()
{
    setObjectName(QStringLiteral("FadeRect"));
    setAccessibleName(QStringLiteral("Dimmed while a dialog is open"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TFadeOverlay::AttachTo(QWidget *ATarget)
{
    if (!ATarget) {
        Detach();
        return;
    }
    if (FTarget != ATarget) {
        if (FTarget)
            FTarget->removeEventFilter(this);
        FTarget = ATarget;
        setParent(ATarget);
        ATarget->installEventFilter(this);
    }
    Cover();
    show();
}

void TFadeOverlay::Detach()
{
    if (FTarget)
        FTarget->removeEventFilter(this);
    FTarget = nullptr;
    hide();
    setParent(nullptr);
}

void TFadeOverlay::Cover()
{
    if (!FTarget)
        return;
    setGeometry(FTarget->rect());
    raise();
}

void TFadeOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(Opacity * 255)));
}

bool TFadeOverlay::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FTarget) {
        switch (AEvent->type()) {
        case QEvent::Resize:
            Cover();
            break;
        case QEvent::ChildAdded:
            // A child created while the window is dimmed would show through.
            if (static_cast<QChildEvent *>(AEvent)->child() != this)
                QMetaObject::invokeMethod(this, &TFadeOverlay::Cover, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

QWidget *ActiveFadeWindow(QWidget *AMainWindow)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    // A popup is never dimmed, nor the window a dialog opens over: a menu is
    // still reported active, closed, when its activation arrives after it
    // has closed (a command chosen from it at once).
    if (QWidget *active = QApplication::activeWindow(); active && active->windowType() != Qt::Popup)
        return active;
    return AMainWindow;
}

TFadeController::TFadeController(QWidget *AMainWindow)
    : QObject(AMainWindow), FMainWindow(AMainWindow), FLogic(AMainWindow),
      FActiveWindow([this] { return ActiveFadeWindow(FMainWindow); })
{
}

TFadeController::~TFadeController()
{
    // Attached, the veil belongs to its window; detached, to nobody.
    if (FOverlay && !FOverlay->parent())
        delete FOverlay.data();
}

void TFadeController::Fade(bool AFade)
{
    QWidget *active = FActiveWindow ? FActiveWindow() : FMainWindow.data();
    if (!FLogic.Fade(AFade, active))
        return;
    PlaceOverlay();
}

void TFadeController::PlaceOverlay()
{
    auto *target = qobject_cast<QWidget *>(FLogic.Target());
    if (!target) {
        if (FOverlay)
            FOverlay->Detach();
        return;
    }
    if (!FOverlay)
        FOverlay = new TFadeOverlay;
    FOverlay->AttachTo(target);
}

// Compiled here rather than with the layer's other meta-object code, so the
// veil links on its own.
#include "moc_uFadeOverlay.cpp"
