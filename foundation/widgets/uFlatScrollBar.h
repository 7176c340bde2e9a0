#pragma once
// Scroll bars drawn flat: an opaque groove, an opaque handle and the arrow
// buttons, every part a solid rectangle in a colour of the palette. The
// application's style draws every scroll bar this way; the parts sit where
// the base style puts them, so clicks and drags behave as before.
//
// Why not the base style's look: Fusion paints a scroll bar with gradients
// and translucent lines, and Qt's raster engine splits every such fill that
// spans more than about a hundred rows across its global thread pool and
// waits for it. A window-high scroll bar therefore cost the window's thread
// a dozen hand-overs to other threads on each scroll, and each hand-over
// waited for a free processor while thumbnails decoded on all the others.
// An opaque solid rectangle is filled by the painting thread itself.
// Main thread (like all painting of widgets).

#include <QColor>

class QPainter;
class QPalette;
class QStyle;
class QStyleOptionSlider;
class QWidget;

// The colours of a scroll bar for a palette; all opaque.
struct TFlatScrollBarColors {
    QColor Groove;
    QColor Edge;          // the line between the bar and what it scrolls
    QColor Handle;
    QColor HandleHover;
    QColor HandlePressed;
    QColor Arrow;
};

TFlatScrollBarColors FlatScrollBarColors(const QPalette &APalette);

// Draws the scroll bar of AOption with APainter. AStyle gives the parts'
// places (subControlRect) and draws the arrows; AWidget is passed on to it.
void DrawFlatScrollBar(const QStyle &AStyle, const QStyleOptionSlider &AOption, QPainter &APainter,
                       const QWidget *AWidget);
