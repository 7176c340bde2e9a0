#pragma once
// The window's side of adding to a scan's folder lists: the dialog a
// scanner's folder choice asks for, and for a library the scanner's look at
// the chosen path with its warning. The engine never shows a dialog: the
// window asks first and hands the engine what was chosen.
//
// Main thread only.

#include "engine/uScanTypes.h"

#include <QStringList>

#include <functional>

// Shows the dialog of a folder choice: the chosen paths, empty when
// cancelled. Replaceable for tests (they answer without a dialog).
using TFolderDialogHook = std::function<QStringList(const TFolderChoice &AChoice)>;
TFolderDialogHook &FolderDialogHook();

// The scanner's look at a library chosen in the dialog.
using TLibraryCheck = std::function<TLibraryAnswer(const QString &APath)>;

// Asks the user what AChoice describes. Folders come back as chosen; a
// library goes through ACheck, whose warning the user sees. The paths to
// add: empty when the dialog was cancelled or the library refused.
QStringList AskForFolders(const TFolderChoice &AChoice, const TLibraryCheck &ACheck);
