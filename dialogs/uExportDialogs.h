#pragma once
// The commands of the Export menu and the import of a scan file, as the main
// window calls them: the file dialogs, the refusal while a scan or a file
// operation runs, the writing off the main thread behind a busy indicator,
// opening the exported file, and telling the user about failures (with the
// link to the log).
//
// Main thread only. What the writers get is a plain copy of the results
// made on the main thread, so nothing the worker reads can change under it.
//
// The writing and the reading run as jobs of the TJobs the caller passes
// (one that lives as long as the window): a command returns as soon as its
// job started, and what follows the work (telling the user, opening the
// file, applying an imported scan) is the job's finish step, on the main
// thread. Each command's ADone runs exactly once: at once when nothing was
// started (refused, or the file dialog cancelled), else in the finish step.

#include "export/uExportData.h"

#include <QString>
#include <QStringList>

#include <functional>

class TJobs;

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
// the search filter, and opens the file. ADone learns whether it was written.
using TWrittenDone = std::function<void(bool AWritten)>;
void ExportResults(TJobs &AJobs, TExportDataFormat AFormat, TWrittenDone ADone = {});

// "Save scan": asks for the file (proposed "qfnYYYYMMDD-HHMMSS.scandata")
// and writes the settings and the paths of the current results.
void SaveScan(TJobs &AJobs, TWrittenDone ADone = {});

// "Import scan": the open dialog; the chosen file, or empty.
QString AskImportScanFile();
// Reads and checks the scan file, then puts the settings that describe the
// scan in force, never a safeguard (the settings of the mode left are saved
// first, so a file that switches the
// scan mode loses nothing of it). ADone gets the paths to scan; an empty
// list when the file cannot be read or holds nothing (the user is told
// either way) or when the import is refused.
using TImportDone = std::function<void(const QStringList &APaths)>;
void ImportScanFile(TJobs &AJobs, const QString &AFileName, TImportDone ADone);

// Starts AWork as a job of AJobs and returns at once. Until the job's finish
// step the user's input is blocked and the other commands of this module
// are refused; a modal busy window with ACaption and AText appears when the
// work takes longer than a moment. The finish step closes it and then runs
// AFinish on the main thread, also when the job could not be started.
void RunWithBusyIndicator(TJobs &AJobs, const QString &ACaption, const QString &AText, std::function<void()> AWork,
                          std::function<void()> AFinish);
