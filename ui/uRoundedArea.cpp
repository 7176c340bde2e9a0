/*
 * Paints a framed area with round corners that can be switched into a button. Mouse, keyboard and
 * assistive technology all end in Press(), which tests FPressable and queues the signal, so that
 * one flag decides whether anything is emitted. The accessible object keeps no state of its own:
 * it asks the widget for the flag on each call, so its role and actions follow SetPressable() at
 * once.
 */
#include "ui/uRoundedArea.h"

#include "foundation/widgets/uAccessible.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A button while the area is pressable, a plain group otherwise.
class TRoundedAreaAccessible : public QAccessibleWidget {
public:
    explicit TRoundedAreaAccessible(TRoundedArea *AArea) : QAccessibleWidget(AArea) {}

    QAccessible::Role role() const override
    {
        return Area()->IsPressable() ? QAccessible::Button : QAccessible::Grouping;
    }
    QStringList actionNames() const override
    {
        return Area()->IsPressable() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }
    void doAction(const QString &AAction) override
    {
        // Press() tests the flag itself, so a press action requested while the area is a plain
        // group has no effect.
        if (AAction == pressAction())
            Area()->Press();
        else
            QAccessibleWidget::doAction(AAction);
    }

private:
    TRoundedArea *Area() const { return static_cast<TRoundedArea *>(widget()); }
};

QAccessibleInterface *MakeRoundedArea(QObject *AObject)
{
    auto *area = qobject_cast<TRoundedArea *>(AObject);
    return area ? new TRoundedAreaAccessible(area) : nullptr;
}

bool IsPressKey(int AKey) { return AKey == Qt::Key_Space || AKey == Qt::Key_Return || AKey == Qt::Key_Enter; }

} // namespace

TSetupColors TSetupColors::For(bool ADark)
{
    if (ADark)
        return {QColor(0x2B, 0x2E, 0x34), QColor(0x3B, 0x4C, 0x63), QColor(0xAB, 0xAB, 0xAB), QColor(0x3A, 0x4B, 0x63),
                QColor(0xA0, 0xA0, 0xA0)};
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xD7, 0xEC, 0xFF), QColor(0x00, 0x00, 0x00), QColor(0xD4, 0xE7, 0xFB),
            QColor(0x69, 0x69, 0x69)};
}

TRoundedArea::TRoundedArea(QWidget *AParent) : QWidget(AParent)
{
    // The initialiser of a function's static runs once, when the first area is built; later areas
    // do not register the factory again.
    static const bool registered = [] {
        RegisterAccessibleInterface("TRoundedArea", &MakeRoundedArea);
        return true;
    }();
    Q_UNUSED(registered);
}

void TRoundedArea::SetDarkTheme(bool ADark)
{
    FColors = TSetupColors::For(ADark);
    update();
}

void TRoundedArea::SetPressable(bool APressable)
{
    if (FPressable == APressable)
        return;
    FPressable = APressable;
    setFocusPolicy(APressable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(APressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TRoundedArea::Press()
{
    // The flag is tested at the press, not when the signal goes out, so an area made unpressable
    // in between still emits. Qt drops the queued call if the area is destroyed first.
    if (FPressable)
        QMetaObject::invokeMethod(this, &TRoundedArea::pressed, Qt::QueuedConnection);
}

void TRoundedArea::mousePressEvent(QMouseEvent *AEvent)
{
    if (FPressable && AEvent->button() == Qt::LeftButton) {
        Press();
        AEvent->accept();
        return;
    }
    QWidget::mousePressEvent(AEvent);
}

void TRoundedArea::keyPressEvent(QKeyEvent *AEvent)
{
    // A held key repeats its press event; without the auto-repeat test each repeat would queue
    // another pressed().
    if (FPressable && IsPressKey(AEvent->key()) && !AEvent->isAutoRepeat()) {
        Press();
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TRoundedArea::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    update();
}

void TRoundedArea::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

void TRoundedArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The keyboard's place: the frame in the selection colour.
    const bool focused = hasFocus() && FPressable;
    p.setPen(QPen(focused ? palette().color(QPalette::Highlight) : FColors.Stroke, 3));
    p.setBrush(FColors.Fill);
    // Half of the 3-pixel pen falls outside the path, hence the inset of 1.5: a 100 by 60 area
    // gets a 97 by 57 path, and the stroke ends flush with the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 20, 20);
}
