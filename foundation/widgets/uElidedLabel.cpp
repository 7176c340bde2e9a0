/*
 * Paints the label's text shortened to the current width and offers the full text as a tool tip.
 * Painting and tool tip both ask ShownText, so they agree on whether something was cut.
 */
#include "foundation/widgets/uElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

TElidedLabel::TElidedLabel(Qt::TextElideMode AMode, QWidget *AParent) : TInfoLabel(AParent), FMode(AMode)
{
    // Eliding counts plain characters; markup could be cut inside a tag.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString TElidedLabel::ShownText() const
{
    // The margin is taken off both sides, matching the paint area: contents 100 wide with margin 4
    // leave 92.
    return fontMetrics().elidedText(text(), FMode, std::max(0, contentsRect().width() - 2 * margin()));
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *AEvent)
{
    // The whole text as the tool tip, but only while it is shortened and no
    // tool tip of its own was set.
    if (AEvent->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = ShownText();
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(AEvent)->globalPos(), text(), this);
            return true;
        }
    }
    return TInfoLabel::event(AEvent);
}
