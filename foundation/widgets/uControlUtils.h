#pragma once
// Pictures from the resources for widgets, a scroll box that shows lines of
// text as labels, and the Enter rule of dialogs. Main thread only (pixmaps and icons); worker threads
// load pictures with TBitmapSurfaceHelper (foundation/uControlUtils.h).

#include "foundation/uControlUtils.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QScrollArea>

class QLabel;

struct TBitmapHelper {
    // Empties the pixmap and loads the named resource into it. A failure is
    // logged ("Failed to load resource <name>") and leaves the pixmap empty.
    // An SVG picture comes at its own size in layout units, drawn sharp for
    // the screen's pixel ratio (the pixmap carries that ratio).
    static bool LoadFromResource(QPixmap &ABitmap, const QString &AResourceName);
    // The same, as large as fits into ALogicalSize with its shape kept.
    static bool LoadFromResource(QPixmap &ABitmap, const QString &AResourceName, const QSize &ALogicalSize);
    // The named picture as an icon that is drawn sharp at every size (for
    // buttons, menus and actions); a missing picture is logged and gives a
    // null icon.
    static QIcon LoadIcon(const QString &AResourceName);
};

// Lines of text as labels, one below the other, in a scroll box that fills
// its parent. Texts are shown as given (never translated).
class TLabelMemo : public QScrollArea {
    Q_OBJECT
public:
    static TLabelMemo *CreateMemo(QWidget *AParent);
    explicit TLabelMemo(QWidget *AParent = nullptr);

    void Add(const QString &AText);
    void AddStrings(const QStringList &AStrings);
    void Clear();
    // Font and colour of lines added later.
    void SetFont(const QFont &AFont) { FFont = AFont; }
    void SetTextColor(const QColor &AColor) { FTextColor = AColor; }
    QList<QLabel *> Lines() const { return FLabelList; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QWidget *FParentControl = nullptr;
    QList<QLabel *> FLabelList;
    QFont FFont;
    QColor FTextColor = QColor(0, 0, 0);
    QWidget *FCanvas;
};

// Enter in a dialog presses its default button and no other: every other
// push button of the dialog stops being an auto-default button, which Qt
// makes of each one and which takes Enter for itself once it has the focus
// (a button that got the focus by chance, because the one the user pressed
// became disabled, would run on the next Enter). Run when the dialog is
// shown, so buttons made after its creation are covered.
void KeepEnterForTheDefaultButton(QWidget *ADialog);
