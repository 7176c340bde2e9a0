#pragma once
// A look at the settings file before the start-up reads or writes it, and
// the copy kept beside it before it is replaced or deleted: settings are
// never destroyed without a copy.
//
// Threads: main thread (start-up); nothing here keeps state.

#include <QDate>
#include <QString>

enum class TSettingsFileKind {
    sfkMissing,      // no file: a first start
    sfkEmpty,        // a file without any text
    sfkCurrent,      // written by this version (the same version text)
    sfkOtherVersion, // written by another version that is not newer, or whose number is not readable
    sfkNewer,        // written by a newer version
    sfkUnreadable,   // cannot be read as this program's settings at all
};

struct TSettingsFileCheck {
    TSettingsFileKind Kind = TSettingsFileKind::sfkMissing;
    QString Version; // the version the file names
    QString Reason;  // why it cannot be read (sfkUnreadable)
};

// Reads the file without changing it. A file is unreadable when it cannot be
// opened, is not UTF-8 text (a byte-order mark is allowed), holds a NUL
// byte, or names no version in section "Other", key "AppVersion", as every
// settings file of this program does.
TSettingsFileCheck InspectSettingsFile(const QString &AFileName, const QString &AAppVersion);

// Where the copy of AFileName made on ADate goes: "<file>.<yyyy-MM-dd>.bak"
// beside it, or, while that name holds another file, ".<yyyy-MM-dd>-2.bak",
// "-3" and upward. A name that already holds the same bytes is reused.
QString SettingsBackupName(const QString &AFileName, const QDate &ADate);

// Keeps the settings file beside itself under SettingsBackupName, byte for
// byte: copied, or with AMoveAside renamed (which also works for a file that
// cannot be read). Returns the copy's path; empty when it could not be made,
// which is logged.
QString KeepSettingsCopy(const QString &AFileName, bool AMoveAside, const QDate &ADate = QDate::currentDate());
