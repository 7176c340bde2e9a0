#pragma once
// The user's Trash as the tests see it: its folders, what it holds, and a
// Trash that cannot be used.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace qftest {

inline QString TrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Names of the files in the Trash, and of their info entries.
inline QStringList TrashFiles()
{
    return QDir(TrashFolder() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}
inline QStringList TrashInfos() { return QDir(TrashFolder() + "/info").entryList(QDir::Files); }

inline void EmptyTrash() { QDir(TrashFolder()).removeRecursively(); }

// While alive, the Trash cannot be created: a plain file stands where it
// would go (a permission would not stop root, which CI runs as).
struct TTrashBlocked {
    TTrashBlocked()
    {
        EmptyTrash();
        WriteFile(TrashFolder(), "not a folder");
    }
    ~TTrashBlocked() { QFile::remove(TrashFolder()); }
};

} // namespace qftest
