/*
 * Builds a caption bar with a title and a close button, and leaves the consequences to its owner:
 * a click on the button is only passed on as closeClicked. Dragging is handed to the window
 * manager on a left press, so the bar tracks no mouse movement itself. The glow effect made in the
 * constructor is shared by ApplyTheme, which colours it, and eventFilter, which switches it.
 */
#include "dialogs/uDialogCaption.h"

#include "foundation/uTranslationSupport.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

TDialogCaptionBar::TDialogCaptionBar(const QString &AObjectName, QWidget *AParent) : QFrame(AParent)
{
    setObjectName(AObjectName);
    setFixedHeight(BarHeight);
    // Without this the bar would not paint the Window colour that ApplyTheme puts into its
    // palette.
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    FTitle = new QLabel(this);
    FTitle->setObjectName(AObjectName + QStringLiteral("Title"));
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("imgCapClose"));
    FClose->setAccessibleName(Translate(QStringLiteral("Close")));
    FClose->setText(QStringLiteral("\u2715"));
    FClose->setAutoRaise(true);
    FClose->setCursor(Qt::PointingHandCursor);
    FClose->setFocusPolicy(Qt::NoFocus);
    FClose->setFixedSize(BarHeight - 4, BarHeight - 4);
    auto *glow = new QGraphicsDropShadowEffect(FClose);
    glow->setOffset(0, 0);
    glow->setBlurRadius(10);
    // The effect stays attached and starts disabled; hovering only toggles it. The button takes
    // ownership through setGraphicsEffect.
    glow->setEnabled(false);
    FClose->setGraphicsEffect(glow);
    FClose->installEventFilter(this);
    row->addWidget(FTitle, 1);
    row->addWidget(FClose);
    connect(FClose, &QToolButton::clicked, this, &TDialogCaptionBar::closeClicked);
}

void TDialogCaptionBar::ApplyTheme(bool ADark)
{
    QPalette p = palette();
    const QColor fill = ADark ? QColor(0x11, 0x11, 0x11) : QColor(0xE4, 0xE4, 0xE4);
    const QColor text = ADark ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x20, 0x20, 0x20);
    p.setColor(QPalette::Window, fill);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Button, fill);
    setPalette(p);
    // The cast relies on the constructor having installed exactly this effect type on the button.
    static_cast<QGraphicsDropShadowEffect *>(FClose->graphicsEffect())
        ->setColor(ADark ? QColor(Qt::white) : QColor(0x40, 0x40, 0x40));
}

void TDialogCaptionBar::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        if (QWindow *handle = window()->windowHandle()) {
            handle->startSystemMove();
            AEvent->accept();
            return;
        }
    QFrame::mousePressEvent(AEvent);
}

// The close button glows while the mouse is over it.
bool TDialogCaptionBar::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FClose && (AEvent->type() == QEvent::Enter || AEvent->type() == QEvent::Leave))
        FClose->graphicsEffect()->setEnabled(AEvent->type() == QEvent::Enter);
    // Enter and Leave are observed, not consumed, so the button still draws its own hover state.
    return QFrame::eventFilter(AWatched, AEvent);
}
