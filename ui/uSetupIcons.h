#pragma once
// The small pictures of the setup frames and the folder tree dialog, drawn
// in code so they are sharp at every scale and never depend on the desktop's
// icon theme. Main thread only (pixmaps).

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace SetupIcons {

// A plus sign in a circle: the "Add folders" row.
QIcon Add(const QColor &AColor);
// The remove button of a selected folder: a white cross in a red circle.
QPixmap Remove(int ASide, qreal ADevicePixelRatio);
// "Clear list": a white minus in a red circle.
QIcon Clear();
// "Select whole image": a filled frame.
QIcon WholeImage(const QColor &AColor);
// "Reset selection": a small square in the corner of a frame.
QIcon ResetSelection(const QColor &AColor);
// The folder tree dialog's pictures when the named resources are missing.
QIcon Device(const QColor &AColor);
QIcon Folder(const QColor &AColor);

// The hint pictures when the theme's named pictures are missing: a folder,
// a landscape photo.
QPixmap FolderPicture(const QColor &AColor, int ASide, qreal ADevicePixelRatio);
QPixmap PhotoPicture(const QColor &AColor, int ASide, qreal ADevicePixelRatio);

// The red of the remove and clear buttons.
inline const QColor ClearRed{0xE7, 0x00, 0x00};

} // namespace SetupIcons
