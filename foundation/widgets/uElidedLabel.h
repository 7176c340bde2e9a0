#pragma once
// A one-line label that shortens its text with an ellipsis when it is
// narrower than the text, instead of cutting it off (a centred label would
// lose both ends). text() stays the whole text; the tool tip shows it while
// it is shortened; assistive technology reads the whole text too (see
// TInfoLabel). Main thread only.

#include "foundation/widgets/uInfoLabel.h"

class TElidedLabel : public TInfoLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(Qt::TextElideMode AMode, QWidget *AParent = nullptr);
    // The text as painted at the label's present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    Qt::TextElideMode FMode;
};
