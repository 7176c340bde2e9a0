#pragma once
// Image files: one object per image a scan meets, shared between the
// engine's lists, the views, the result pairs, the undo stack and other files.

#include "engine/uScanTypes.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QSize>
#include <QStack>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// Similar files of one file with their similarity in percent. Keeps the
// order in which entries were added, so that everything walking the map
// (grouping, views, export) gives the same result on every run.
class TSimilarImages {
public:
    using Entry = std::pair<IFilePtr, int>;

    int Count() const { return int(FEntries.size()); }
    bool IsEmpty() const { return FEntries.empty(); }
    bool Contains(const IFile *file) const { return Find(file) != FEntries.size(); }
    // The similarity stored for the file; false when it has no entry.
    bool TryGetValue(const IFile *file, int &value) const;
    // Adds the file or overwrites its similarity (keeping its position).
    void AddOrSetValue(const IFilePtr &file, int value);
    void Remove(const IFile *file);
    void Clear();
    // A copy of the entries in order, for loops that change the map.
    std::vector<Entry> ToArray() const { return FEntries; }

    std::vector<Entry>::const_iterator begin() const { return FEntries.begin(); }
    std::vector<Entry>::const_iterator end() const { return FEntries.end(); }

private:
    // Most files have a few similar files: those are found by looking
    // through the entries, and only a longer map keeps an index (an empty
    // hash map alone takes 56 bytes a file).
    static constexpr size_t IndexFrom = 16;
    using TIndex = std::unordered_map<const IFile *, size_t>;
    // The position of the file's entry, or FEntries.size().
    size_t Find(const IFile *file) const;

    std::vector<Entry> FEntries;
    std::unique_ptr<TIndex> FIndex;
};

using TExifInfo = QMap<QString, QString>;
using TUndoList = QStack<TUndoInformation>;

class IFile {
public:
    virtual ~IFile() = default;

    virtual void PrepareForMatching() = 0;
    virtual void SetFlag(bool AValue) = 0;
    virtual void SetHiddenByFilter(bool AValue) = 0;
    virtual void SetIsChecked(bool AValue) = 0;
    virtual void SetMaster(bool AValue) = 0;
    virtual void SetOriginal(const IFilePtr &AValue) = 0;
    virtual void SetRemoved(bool AValue) = 0;
    virtual void SetValid(bool AValue) = 0;
    virtual void SetResolved(bool AValue) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // File operations; none lets an exception escape. True on success.
    // AFallback decides what happens to a file the Trash cannot take (a move
    // to the Trash, and the Trash copy a link replacement keeps): by default
    // the operation fails and the file stays as it is.
    virtual bool DeleteOrTrash(bool APermanently, TTrashFallback AFallback = tfKeepFile) = 0;
    virtual bool ReplaceWithLink(TLinkType ALinkType, TTrashFallback AFallback = tfKeepFile) = 0;
    virtual bool MoveToFolder(const QString &AFolder, bool AKeepFolderStructure) = 0;
    virtual bool UndoLastOperation() = 0;

    virtual QString GetDetails() = 0;
    // The metadata map itself, for filling a file before any other thread
    // can see it (tests, file creation). Everywhere else use ExifInfo and
    // SetExifInfo: views, loaders and the scan read and fill it at once.
    virtual TExifInfo &GetExifInfo() = 0;
    // A copy of the metadata (cheap: the map is shared until changed). Any thread.
    virtual TExifInfo ExifInfo() const = 0;
    // Replaces the metadata at once. Loaders decode into a map of their own
    // and publish it here, never filling the file's map while others read it.
    // Any thread.
    virtual void SetExifInfo(TExifInfo AInfo) = 0;
    virtual QString GetFileName() const = 0;
    virtual QString GetDisplayName() const = 0;
    virtual qint64 GetFileSize() const = 0;
    virtual bool GetFlag() const = 0;
    virtual bool GetHiddenByFilter() const = 0;
    virtual bool GetIsChecked() const = 0;
    virtual bool GetMaster() const = 0;
    virtual int GetMaxSimilarity() const = 0;
    virtual int GetMinSimilarity() const = 0;
    virtual QDateTime GetModified() const = 0;
    virtual QString GetName() const = 0;
    virtual IFilePtr GetOriginal() const = 0;
    // Whether the file has an original, and whether that original is
    // AOriginal, without taking the original's lock or a reference: for
    // passes over every file. Any thread; the answer may be outdated the
    // moment another thread calls SetOriginal.
    virtual bool HasOriginal() const = 0;
    virtual bool OriginalIs(const IFile *AOriginal) const = 0;
    virtual QString GetPath() const = 0;
    virtual bool GetRemoved() const = 0;
    virtual bool GetResolved() const = 0;
    virtual QString GetShortInfo() = 0;
    virtual TSimilarImages &GetSimilarImages() = 0;
    virtual QSize GetImageSize() = 0;
    virtual TUndoList &GetUndoList() = 0;
    virtual bool GetValid() const = 0;
    virtual int GetDuplicateCount() const = 0;
};

// RAII form of IFile::Lock/Unlock.
class TFileLocker {
public:
    explicit TFileLocker(IFile &file) : FFile(file) { FFile.Lock(); }
    ~TFileLocker() { FFile.Unlock(); }
    TFileLocker(const TFileLocker &) = delete;
    TFileLocker &operator=(const TFileLocker &) = delete;

private:
    IFile &FFile;
};

// Base of all file objects. Abstract: the four file operations come with the
// file classes that know where their file lives.
class TImageFile : public IFile {
public:
    TImageFile() = default;
    explicit TImageFile(const QString &AFileName) { TImageFile::SetFileName(AFileName); }
    ~TImageFile() override;

    virtual void SetFileName(const QString &AValue);

    void PrepareForMatching() override {}
    void SetFlag(bool AValue) override { SetFileFlag(ffFlag, AValue); }
    void SetHiddenByFilter(bool AValue) override { SetFileFlag(ffHidden, AValue); }
    void SetIsChecked(bool AValue) override;
    void SetMaster(bool AValue) override { SetFileFlag(ffMaster, AValue); }
    void SetOriginal(const IFilePtr &AValue) override;
    void SetRemoved(bool AValue) override { SetFileFlag(ffRemoved, AValue); }
    void SetValid(bool AValue) override { SetFileFlag(ffValid, AValue); }
    void SetResolved(bool AValue) override;
    void Lock() override { FLock.lock(); }
    void Unlock() override { FLock.unlock(); }

    QString GetDetails() override;
    TExifInfo &GetExifInfo() override { return FExifInfo; }
    TExifInfo ExifInfo() const override;
    void SetExifInfo(TExifInfo AInfo) override;
    // The name changes when a move or undo renames the file on an operation
    // thread while the views read it: read and written under a lock.
    QString GetFileName() const override;
    QString GetDisplayName() const override { return TImageFile::GetFileName(); }
    qint64 GetFileSize() const override { return FFileSize; }
    bool GetFlag() const override { return HasFlag(ffFlag); }
    bool GetHiddenByFilter() const override { return HasFlag(ffHidden); }
    bool GetIsChecked() const override;
    bool GetMaster() const override { return HasFlag(ffMaster); }
    int GetMaxSimilarity() const override;
    int GetMinSimilarity() const override;
    QDateTime GetModified() const override { return FModified; }
    QString GetName() const override;
    IFilePtr GetOriginal() const override;
    bool HasOriginal() const override { return FOriginalIdentity.load(std::memory_order_acquire) != nullptr; }
    bool OriginalIs(const IFile *AOriginal) const override
    {
        return AOriginal && FOriginalIdentity.load(std::memory_order_acquire) == AOriginal;
    }
    QString GetPath() const override;
    bool GetRemoved() const override { return HasFlag(ffRemoved) || HasFlag(ffAutoRemoved); }
    bool GetResolved() const override { return HasFlag(ffResolved); }
    QString GetShortInfo() override;
    TSimilarImages &GetSimilarImages() override { return FSimilarImages; }
    QSize GetImageSize() override { return {0, 0}; }
    TUndoList &GetUndoList() override { return FUndoList; }
    bool GetValid() const override { return HasFlag(ffValid); }
    int GetDuplicateCount() const override;

    TFileFlags GetFileFlags() const { return TFileFlags::FromBits(FFileFlags.load()); }
    void SetFileSize(qint64 AValue) { FFileSize = AValue; }
    void SetModified(const QDateTime &AValue) { FModified = AValue; }

protected:
    bool HasFlag(TFileFlag f) const { return (FFileFlags.load() & Bit(f)) != 0; }
    // Atomic: flags are changed from the processor threads and the main
    // thread at once, and a plain read-modify-write would lose updates.
    void SetFileFlag(TFileFlag f, bool on);
    static quint16 Bit(TFileFlag f) { return quint16(1u << unsigned(f)); }

    // First, side by side: what the passes over every result file read (the
    // selection line, the statistics, the filter, the selection rules), so
    // that each file costs them one or two cache lines, not four.
    std::atomic<quint16> FFileFlags{0};
    qint64 FFileSize = 0;
    // FOriginal's address, only ever compared, never followed: the pointer
    // itself needs the lock, a question about it does not.
    std::atomic<const IFile *> FOriginalIdentity{nullptr};
    TSimilarImages FSimilarImages;
    // Guards FFileName and FExifInfo; held only to copy or replace them, never
    // around file access or decoding, so a reader never waits for long.
    mutable QMutex FFieldsLock;
    QString FFileName;
    std::recursive_mutex FLock; // a standard mutex: visible to ThreadSanitizer
    QDateTime FModified;
    QSize FSize{0, 0};
    mutable QMutex FOriginalLock; // guards the shared pointer itself
    IFilePtr FOriginal;
    TExifInfo FExifInfo;
    TUndoList FUndoList;
};

// The path a file gets when it is moved to AFolder: the folder and the
// file's name, or, keeping the folder structure, the folder followed by the
// file's path below the root of its volume.
QString MoveTargetPath(const QString &AFileName, const QString &AFolder, bool AKeepFolderStructure);
// True when a move of the file to ATarget would leave it where it is: the
// same path, or the same name in the same folder reached another way (for
// instance through a linked folder).
bool IsAlreadyAtMoveTarget(const QString &AFileName, const QString &ATarget);

// The system error (an errno value) behind the last file operation that
// failed on this thread, as the file operations record it, so that a run can
// tell the user why files failed (a full destination, for instance).
// Taking it clears it; 0 when none was recorded. Any thread.
void NoteFileOperationError(int ACode);
int TakeFileOperationError();

// Counts every change of a file's name, and every file that ends, so that
// what was worked out from names (the sorts' name ranks) can tell whether
// it still stands: an unchanged count means no file was named, renamed or
// released since. Any thread.
quint64 FileNameChanges();

// Breaks the links a result set holds between its files (original links and
// similar-image maps), so that the file objects can be released.
void BreakFileLinks(const IFilePtr &AFile);

// Whether every similar file of AOriginal is checked or already resolved.
bool EverySimilarCheckedOrResolved(IFile &AOriginal);
// Whether AOriginal and all its similar files are resolved.
bool EveryFileResolved(IFile &AOriginal);
