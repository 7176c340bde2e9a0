#pragma once
// The commands of the Export menu and the import of a scan file, as the main
// window calls them: the file dialogs, the refusal while a scan or a file
// operation runs, the writing off the main thread behind a busy indicator,
// opening the exported file, and telling the user about failures (with the
// link to the log).
//
// Main thread only. What the writers get is a plain copy of the results
// made on the main thread, so nothing the worker reads can change under it.

#include "export/uExportData.h"

#include <QString>
#include <QStringList>

#include <functional>

// A file dialog the commands ask; replaceable for tests.
struct TFileDialogRequest {
    bool Save = true;
    QString ObjectName;    // "dlgExport", "dlgSaveScan", "dlgImportScan"
    QString Caption;
    QString Filter;        // Qt's form: "Text files (*.txt)"
    QString DefaultSuffix; // without the dot
    QString ProposedName;  // file name only
};
// Answers the chosen file, or an empty text when the user cancelled.
using TFileDialogHook = std::function<QString(const TFileDialogRequest &)>;
TFileDialogHook &FileDialogHook();

// False, after telling the user why, while a scan or a file operation runs
// or another export, save or import is under way.
bool ResultCommandsAllowed();

// Export menu: asks for the file (the format's extension and filter, the
// proposed name "exportYYYYMMDD-HHMMSS.ext"), writes the results that pass
// the search filter, and opens the file. Returns whether it was written.
bool ExportResults(TExportDataFormat AFormat);

// "Save scan": asks for the file (proposed "qfnYYYYMMDD-HHMMSS.scandata")
// and writes the settings and the paths of the current results.
bool SaveScan();

// "Import scan": the open dialog; the chosen file, or empty.
QString AskImportScanFile();
// Reads and checks the scan file, then puts the settings that describe the
// scan in force, never a safeguard (the settings of the mode left are saved
// first, so a file that switches the
// scan mode loses nothing of it). Returns the paths to scan; an empty list
// when the file cannot be read or holds nothing (the user is told either
// way) or when the import is refused.
QStringList ImportScanFile(const QString &AFileName);

// Runs AWork on a worker thread and waits for it without blocking the event
// loop; a modal busy window with ACaption and AText appears when the work
// takes longer than a moment.
void RunWithBusyIndicator(const QString &ACaption, const QString &AText, const std::function<void()> &AWork);
