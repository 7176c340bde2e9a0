#pragma once
// Pictures from the resources for widgets, and a scroll box that shows lines
// of text as labels.

#include "foundation/uControlUtils.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QScrollArea>

class QLabel;

struct TBitmapHelper {
    // Empties the pixmap and loads the named resource into it. A failure is
    // logged ("Failed to load resource <name>") and leaves the pixmap empty.
    static bool LoadFromResource(QPixmap &ABitmap, const QString &AResourceName);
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
