#pragma once
// Folder choice dialogs of the platform services. They need Qt Widgets, so
// they live apart from the headless Common.PlatformUtils. Main thread only.

#include <QString>
#include <QStringList>

// Lets the user choose one folder, starting in ARoot (empty: the dialog's
// own choice). True and the folder in AFolder when one was chosen; false
// when cancelled or when the process has no widget application.
bool SelectDirectory(const QString &ACaption, const QString &ARoot, QString &AFolder);

// The same dialog for several folders at once when AMultiSelect is set. The
// chosen folders replace the contents of AFolders; a cancelled dialog leaves
// it empty. False without a list, without a widget application, or when
// nothing was chosen.
bool SelectDirectories(const QString &ACaption, const QString &ARoot, QStringList *AFolders, bool AMultiSelect);

// A file filter in the settings' form "Description|*.a;*.b" as Qt's file
// dialogs take it: "Description (*.a *.b)". Any other text is returned as
// it is.
QString ToFileDialogFilter(const QString &AFilter);
