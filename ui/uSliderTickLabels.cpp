/*
 * Keeps one child label per text and puts each under the spot the handle's centre takes at its
 * slider value. TickX asks the slider's style for that spot, and both PlaceLabels and paintEvent
 * rely on it, so words and ticks line up. Labels are placed again when the texts change, when this
 * widget resizes, or when the event filter sees the slider move, resize or change style.
 */
#include "ui/uSliderTickLabels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

TSliderTickLabels::TSliderTickLabels(QSlider *ASlider, const QStringList &ATexts, QWidget *AParent)
    : QWidget(AParent), FSlider(ASlider)
{
    // The slider is not owned, yet placing and painting read it, so it must live as long as this
    // widget is in use.
    FSlider->installEventFilter(this);
    SetTexts(ATexts);
}

void TSliderTickLabels::SetTexts(const QStringList &ATexts)
{
    // Labels are reused and surplus ones leave from the end, so label i keeps standing for minimum
    // + i.
    while (FLabels.size() > ATexts.size())
        delete FLabels.takeLast();
    while (FLabels.size() < ATexts.size()) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        FLabels << label;
    }
    for (int i = 0; i < ATexts.size(); ++i)
        FLabels[i]->setText(ATexts[i]);
    updateGeometry();
    PlaceLabels();
}

int TSliderTickLabels::TickX(int AValue) const
{
    QStyleOptionSlider option;
    option.initFrom(FSlider);
    option.orientation = FSlider->orientation();
    option.minimum = FSlider->minimum();
    option.maximum = FSlider->maximum();
    // The option describes the slider as if it stood at AValue; the slider itself does not move.
    option.sliderPosition = AValue;
    option.sliderValue = AValue;
    option.upsideDown = FSlider->invertedAppearance();
    option.tickPosition = FSlider->tickPosition();
    option.tickInterval = FSlider->tickInterval();
    option.subControls = QStyle::SC_SliderHandle;
    const QRect handle = FSlider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, FSlider);
    // The way through global coordinates works whichever parents the two widgets have.
    return mapFromGlobal(FSlider->mapToGlobal(handle.center())).x();
}

QSize TSliderTickLabels::sizeHint() const
{
    int width = 0, height = 0;
    for (const QLabel *label : FLabels) {
        width += label->sizeHint().width();
        height = qMax(height, label->sizeHint().height());
    }
    return {width, TickLength + TickGap + height};
}

QSize TSliderTickLabels::minimumSizeHint() const { return sizeHint(); }

bool TSliderTickLabels::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The slider may move or resize without this widget doing so.
    if (AWatched == FSlider && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Move ||
                                AEvent->type() == QEvent::StyleChange)) {
        PlaceLabels();
        update();
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TSliderTickLabels::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    PlaceLabels();
}

void TSliderTickLabels::PlaceLabels()
{
    for (int i = 0; i < FLabels.size(); ++i) {
        QLabel *label = FLabels[i];
        // A label 40 wide at stop x 8 would start at -12 and is moved to 0.
        const QSize size = label->sizeHint();
        // An end label stays whole inside the widget even where its stop
        // is nearer the edge than half its width.
        const int left = qBound(0, TickX(FSlider->minimum() + i) - size.width() / 2, qMax(0, width() - size.width()));
        label->setGeometry(left, TickLength + TickGap, size.width(), size.height());
    }
}

void TSliderTickLabels::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(isEnabled() ? 0.55 : 0.3);
    painter.setPen(QPen(colour, 1));
    for (int i = 0; i < FLabels.size(); ++i) {
        const int x = TickX(FSlider->minimum() + i);
        // The tick fills rows 0 to 3; the label starts at row 6, after the gap.
        painter.drawLine(x, 0, x, TickLength - 1);
    }
}
