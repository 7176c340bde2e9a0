#pragma once
// One picture of the preview pane (and the large picture of the theatre
// view): shows a decoded image fitted into its area, or the "preview
// unavailable" picture, keeps the file whose picture it shows (so the hover
// buttons act on exactly that file), centres its busy indicator and tells
// when the pointer enters or leaves it.
//
// While the control is resized the shown picture is scaled to the new size
// at once; the window asks for a sharp one of the new size meanwhile.
//
// Main thread only.

#include "engine/uScanTypes.h"

#include <QLabel>
#include <QPixmap>

class TPreviewImage : public QLabel {
    Q_OBJECT
public:
    explicit TPreviewImage(QWidget *AParent = nullptr);

    // The picture (decoded for this control's size in device pixels), or,
    // for a null image, the unavailable picture.
    void SetPicture(const QImage &AImage);
    // Empties the control: no picture, no file, no tooltip.
    void ClearPicture();
    bool HasPicture() const { return !FPicture.isNull() || FUnavailable; }
    bool IsUnavailable() const { return FUnavailable; }
    // The size a picture should be decoded at: the control's, in device
    // pixels.
    QSize PictureSize() const;

    // The file whose picture is shown; null while none is.
    const IFilePtr &File() const { return FFile; }
    void SetFile(IFilePtr AFile) { FFile = std::move(AFile); }

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;

private:
    void CentreChildren();

    QPixmap FPicture;
    bool FUnavailable = false;
    IFilePtr FFile;
};
