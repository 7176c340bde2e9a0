#pragma once
// The source picture of the fragment search: shown fitted into the control
// (aspect kept, centred), with the fragment selector laid over exactly the
// displayed picture.
//
// The picture is set as an already decoded QImage (TSourceImageLoader); the
// view keeps one pixmap scaled to its current size, so painting while the
// selector is dragged costs a copy, never a rescale. Main thread only.

#include <QImage>
#include <QPixmap>
#include <QWidget>

class TImageSelector;

class TSourceImageView : public QWidget {
    Q_OBJECT
public:
    explicit TSourceImageView(QWidget *AParent = nullptr);

    // A null image empties the picture.
    void SetPicture(const QImage &AImage);
    const QImage &Picture() const { return FPicture; }
    bool IsEmpty() const { return FPicture.isNull(); }
    // Where the picture is shown, in the view's coordinates; the whole view
    // while there is no picture.
    QRect PictureRect() const;
    TImageSelector *Selector() const { return FSelector; }
    // Lays the selector over the displayed picture again.
    void ResizeSelector();

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QImage FPicture;
    QPixmap FScaled; // FPicture at PictureRect's size, in device pixels
    TImageSelector *FSelector;
};
