#pragma once
// Files replaced whole or not at all: settings, scan files, exports.
//
// The new content goes to a temporary file beside the target, and only when
// every byte of it has reached the disk does the temporary file take the
// target's name. On a full or failing disk the target keeps its old content
// and the caller learns why in the system's words ("No space left on
// device").
//
// QSaveFile alone does not give that: its commit() flushes the buffered
// data inside close() and renames even when that flush failed, so a full
// disk turned an existing file into an empty one while reporting success.
//
// Any thread may call these; each call works on its own file.

#include <QByteArray>
#include <QString>

class QSaveFile;

// Finishes a QSaveFile opened for writing: flushes its buffer, syncs the
// data to the disk and checks the device for a write error, then renames it
// over the target. On any failure the write is cancelled (the temporary file
// goes, the target stays as it was), AReason receives the system's error
// text and the result is false.
bool CommitSaveFile(QSaveFile &AFile, QString &AReason);

// Writes AData as the whole new content of AFileName in the same way.
bool WriteFileAtomically(const QString &AFileName, const QByteArray &AData, QString &AReason);
