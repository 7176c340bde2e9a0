#pragma once
// The dialogs of the library scanners. Choosing a catalog file and warning
// the user need widgets, which the engine does not link: the user interface
// installs the two hooks at start-up. Without them nothing is ever chosen and
// warnings go to the log only.

#include <QString>

#include <functional>

// What an open dialog for a library offers.
struct TLibraryDialogRequest {
    QString InitialFolder; // empty: the dialog's own choice
    QString ProposedFile;  // full path of the file proposed, or empty
    QString Filter;        // "Description|pattern"
    bool ChooseFolder = false; // the library is a folder (a package), not a file
};

// Returns the chosen path, or an empty text when the user cancelled.
using TLibraryDialogHook = std::function<QString(const TLibraryDialogRequest &ARequest)>;
void SetLibraryDialogHook(TLibraryDialogHook AHook);
QString ShowLibraryDialog(const TLibraryDialogRequest &ARequest);

// Shows a warning with a single "OK" button.
using TLibraryWarningHook = std::function<void(const QString &AText)>;
void SetLibraryWarningHook(TLibraryWarningHook AHook);
void ShowLibraryWarning(const QString &AText);
