#pragma once
// The support archive: the settings file and every log file packed into one
// zip archive in the user's Documents folder, for the maker's support.
//
// Threads: everything here is headless and may run on any thread. The
// settings window runs PrepareSupportData on a pool thread and hands the
// result back to the main thread itself.

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct TSupportArchiveRequest {
    QString TargetFolder;  // the Documents folder; created when missing
    QDate Date;            // names the archive
    QString SettingsFile;  // packed when it exists
    QString LogFolder;     // searched with its subfolders
    QString LogFileNamePrefix = QStringLiteral("qfn");
};

struct TSupportArchiveResult {
    bool Ok = false;
    // The archive written; on failure the name that was meant (may be empty).
    QString ArchivePath;
    // Why nothing was written, for the user and the log; empty on success.
    QString Error;
    // The names the archive holds, in the order they were added.
    QStringList Entries;
};
Q_DECLARE_METATYPE(TSupportArchiveResult)

// "QFN.AppData.<yyyymmdd>.zip" in AFolder, or, while that file exists,
// "QFN.AppData.<yyyymmdd> (1).zip", "(2)" and upward.
QString SupportArchivePath(const QString &AFolder, const QDate &ADate);

// Every "<prefix>*.log" regular file in the folder and, recursively, its
// subfolders, sorted by path so archives are reproducible. Symbolic links
// (named like a log, or to a subfolder) and anything that is not a regular
// file are left out.
QStringList FindSupportLogFiles(const QString &ALogFolder, const QString &APrefix);

// Writes the archive: the settings file and the log files, each deflated
// and stored under its bare file name (a name met twice gets " (1)", " (2)"
// before its extension). A file that cannot be read is skipped. The archive
// appears complete or not at all: a failure leaves no file behind.
TSupportArchiveResult WriteSupportArchive(const TSupportArchiveRequest &ARequest);

// The whole task behind "Prepare data": flushes the log and closes its file,
// so that today's log is read complete (the log reopens it at its next
// flush), then writes the archive. A failure is written to the log.
TSupportArchiveResult PrepareSupportData(const TSupportArchiveRequest &ARequest);
