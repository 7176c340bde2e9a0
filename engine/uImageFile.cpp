/*
 * Holds the state of one image in the scan results: name, EXIF data, flags, original and the
 * scored list of similar files, with helpers for group checks and file moves. Name and EXIF data
 * share one lock, the original has its own, and the flags are atomic. The similar list takes no
 * lock here, so callers must keep changes to it apart from reads. Similarity limits and duplicate
 * counts are worked out from that list on each call, so they follow the current flags of the
 * listed files.
 */
#include "engine/uImageFile.h"

#include "engine/uScanTypes.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <utility>

#include <sys/stat.h>


// --- TSimilarImages --------------------------------------------------------

size_t TSimilarImages::Find(const IFile *file) const
{
    // Files are matched by address. The result is a position in FEntries, with FEntries.size()
    // meaning not found; short lists have no index and are walked.
    if (FIndex) {
        const auto found = FIndex->find(file);
        return found == FIndex->end() ? FEntries.size() : found->second;
    }
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].first.get() == file)
            return i;
    return FEntries.size();
}

bool TSimilarImages::TryGetValue(const IFile *file, int &value) const
{
    const size_t at = Find(file);
    if (at == FEntries.size())
        return false;
    value = FEntries[at].second;
    return true;
}

void TSimilarImages::AddOrSetValue(const IFilePtr &file, int value)
{
    const size_t at = Find(file.get());
    if (at != FEntries.size()) {
        FEntries[at].second = value;
        return;
    }
    // The new entry lands at the old size, which is the value Find returned, so at is already its
    // index position.
    FEntries.emplace_back(file, value);
    if (FIndex) {
        // The index is first built when the list outgrows IndexFrom. It then stays, even if
        // removals shrink the list again, until Clear.
        FIndex->emplace(file.get(), at);
    } else if (FEntries.size() > IndexFrom) {
        FIndex = std::make_unique<TIndex>();
        for (size_t i = 0; i < FEntries.size(); ++i)
            FIndex->emplace(FEntries[i].first.get(), i);
    }
}

void TSimilarImages::Remove(const IFile *file)
{
    const size_t at = Find(file);
    if (at == FEntries.size())
        return;
    FEntries.erase(FEntries.begin() + std::ptrdiff_t(at));
    if (!FIndex)
        return;
    FIndex->erase(file);
    // Erasing keeps the order and moves later entries down one place, so their indexed positions
    // must follow: removing position 1 of four turns 2 and 3 into 1 and 2.
    for (auto &idx : *FIndex)
        if (idx.second > at)
            --idx.second;
}

void TSimilarImages::Clear()
{
    FEntries.clear();
    FIndex.reset();
}

// --- TImageFile ------------------------------------------------------------

namespace {
std::atomic<quint64> GFileNameChanges{0};
} // namespace

// The acquire load pairs with the release increments: whoever sees a new count also sees the name
// stored before it.
quint64 FileNameChanges() { return GFileNameChanges.load(std::memory_order_acquire); }

// A file that ends counts as a change too: a new file may later take its
// address, and a name ranked under that address must not pass for the new one's.
TImageFile::~TImageFile() { GFileNameChanges.fetch_add(1, std::memory_order_release); }

void TImageFile::SetFileName(const QString &AValue)
{
    {
        QMutexLocker lock(&FFieldsLock);
        FFileName = AValue;
    }
    // Counted only after the name is stored. Counting first would let a reader pair the new count
    // with the old name and keep it as current.
    GFileNameChanges.fetch_add(1, std::memory_order_release);
}

QString TImageFile::GetFileName() const
{
    QMutexLocker lock(&FFieldsLock);
    return FFileName;
}

TExifInfo TImageFile::ExifInfo() const
{
    QMutexLocker lock(&FFieldsLock);
    return FExifInfo;
}

void TImageFile::SetExifInfo(TExifInfo AInfo)
{
    QMutexLocker lock(&FFieldsLock);
    FExifInfo.swap(AInfo);
    // The old map is freed outside the lock, when AInfo goes.
}

// Atomic bit operations, so threads changing different flags of the same file do not undo each
// other's change.
void TImageFile::SetFileFlag(TFileFlag f, bool on)
{
    if (on)
        FFileFlags.fetch_or(Bit(f));
    else
        FFileFlags.fetch_and(quint16(~Bit(f)));
}

void TImageFile::SetIsChecked(bool AValue)
{
    // Only setting the check mark can be refused; clearing it goes through whatever the file's
    // state.
    const bool checkable = !GetHiddenByFilter() && !GetResolved() && !GetRemoved() && !GetMaster();
    SetFileFlag(ffIsChecked, AValue && checkable);
}

// The stored mark survives hiding or resolving and is merely masked here, so it shows again once
// those flags are cleared.
bool TImageFile::GetIsChecked() const
{
    return HasFlag(ffIsChecked) && !HasFlag(ffHidden) && !HasFlag(ffResolved) && !GetRemoved();
}

void TImageFile::SetResolved(bool AValue)
{
    SetFileFlag(ffResolved, AValue);
    if (AppSettings().RemoveResolved())
        SetFileFlag(ffAutoRemoved, AValue);
}

void TImageFile::SetOriginal(const IFilePtr &AValue)
{
    QMutexLocker lock(&FOriginalLock);
    FOriginal = AValue;
    // Stored under the same lock as FOriginal, so two concurrent setters cannot leave the bare
    // address naming a different file than the pointer.
    FOriginalIdentity.store(AValue.get(), std::memory_order_release);
}

IFilePtr TImageFile::GetOriginal() const
{
    QMutexLocker lock(&FOriginalLock);
    return FOriginal;
}

static bool CountsForSimilarity(const IFile &file)
{
    return !file.GetHiddenByFilter() && !file.GetRemoved();
}

int TImageFile::GetMaxSimilarity() const
{
    int result = 0;
    for (const auto &[file, value] : FSimilarImages)
        if (CountsForSimilarity(*file) && value > result)
            result = value;
    return result;
}

// Starts from the top of the scale, so a file without countable similar files reports 100 here but
// 0 from GetMaxSimilarity.
int TImageFile::GetMinSimilarity() const
{
    int result = 100;
    for (const auto &[file, value] : FSimilarImages)
        if (CountsForSimilarity(*file) && value < result)
            result = value;
    return result;
}

int TImageFile::GetDuplicateCount() const
{
    int count = 0;
    for (const auto &entry : FSimilarImages) {
        const IFile &file = *entry.first;
        // A similar file may belong to another original; only those whose original is this file
        // count.
        if (CountsForSimilarity(file) && file.OriginalIs(this))
            ++count;
    }
    return count;
}

QString TImageFile::GetName() const
{
    const QString name = TImageFile::GetFileName();
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so the whole name is returned and GetPath is empty.
    // "/a/b.jpg" splits into "b.jpg" and "/a/", the path keeping its slash.
    return name.mid(slash + 1);
}

QString TImageFile::GetPath() const
{
    const QString name = TImageFile::GetFileName();
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return name.left(slash + 1);
}

QString TImageFile::GetShortInfo()
{
    const QSize size = GetImageSize();
    const QLocale locale;
    const QDateTime modified = GetModified();
    const QString when = locale.toString(modified.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(modified.time(), QLocale::LongFormat);
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
           QStringLiteral(" px, ") + Translate(QStringLiteral("Modified")) + QStringLiteral(": ") + when +
           QStringLiteral(", ") + Translate(QStringLiteral("Size")) + QStringLiteral(": ") +
           FormatFileSize(GetFileSize());
}

QString TImageFile::GetDetails()
{
    QStringList lines;
    QString width, height;
    const TExifInfo exif = ExifInfo();
    for (auto it = exif.cbegin(); it != exif.cend(); ++it) {
        const QString &key = it.key();
        const QString value = it.value().trimmed();
        if (key == QLatin1String("Width")) {
            // The first non-empty value wins. Width and height are held back to form one size
            // line, which appears only when both are known.
            if (width.isEmpty())
                width = value;
            continue;
        }
        if (key == QLatin1String("Height")) {
            if (height.isEmpty())
                height = value;
            continue;
        }
        if (key == QLatin1String("Rotated") || key == QLatin1String("Orientation") || value.isEmpty())
            continue;
        lines << Translate(key) + QStringLiteral(": ") + value;
    }
    if (!width.isEmpty() && !height.isEmpty())
        lines << Translate(QStringLiteral("Size")) + QStringLiteral(": ") + width + QStringLiteral(" x ") + height +
                     QStringLiteral("px");
    lines.sort(Qt::CaseSensitive);
    // Different keys can yield the same translated line; it is shown once.
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n')).trimmed();
}

// Drops only the links this file holds; entries for it in other files' lists stay.
void BreakFileLinks(const IFilePtr &AFile)
{
    if (!AFile)
        return;
    AFile->SetOriginal(nullptr);
    AFile->GetSimilarImages().Clear();
}

// True for an empty list. A hidden similar file that is not resolved makes it false, because
// GetIsChecked masks the mark of hidden files.
bool EverySimilarCheckedOrResolved(IFile &AOriginal)
{
    for (const auto &[similar, value] : AOriginal.GetSimilarImages())
        if (!similar->GetIsChecked() && !similar->GetResolved())
            return false;
    return true;
}

bool EveryFileResolved(IFile &AOriginal)
{
    if (!AOriginal.GetResolved())
        return false;
    for (const auto &[similar, value] : AOriginal.GetSimilarImages())
        if (!similar->GetResolved())
            return false;
    return true;
}

// --- moves -----------------------------------------------------------------

QString MoveTargetPath(const QString &AFileName, const QString &AFolder, bool AKeepFolderStructure)
{
    const QString folder = ToSystemPath(AFolder);
    const QString source = ToSystemPath(AFileName);
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!AKeepFolderStructure)
        return base + QFileInfo(source).fileName();
    QString root = GetVolumeRoot(source);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const qsizetype at = source.indexOf(root);
    // With the structure kept, the path below the volume root is appended: "/mnt/usb/x/y.jpg" on
    // root "/mnt/usb/" moved to "/dst" gives "/dst/x/y.jpg". If the root is not found, the full
    // source path is appended.
    return base + (at < 0 ? source : source.mid(at + root.length()));
}

namespace {
bool SameDirectory(const QString &A, const QString &B)
{
    // Compares device and inode, so one folder reached by two spellings or through a symbolic link
    // matches. If either stat fails the answer is false.
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(A).constData(), &a) == 0 && ::stat(QFile::encodeName(B).constData(), &b) == 0
        && S_ISDIR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

bool IsAlreadyAtMoveTarget(const QString &AFileName, const QString &ATarget)
{
    if (SamePath(AFileName, ATarget))
        return true;
    const QFileInfo source(AFileName), target(ATarget);
    // The file names must match exactly; only the folders are compared by identity.
    return source.fileName() == target.fileName() && SameDirectory(source.path(), target.path());
}

namespace {
thread_local int tFileOperationError = 0;
} // namespace

void NoteFileOperationError(int ACode) { tFileOperationError = ACode; }

// Reading resets the code to 0, so an error is reported once. The value is per thread: take it on
// the thread that noted it.
int TakeFileOperationError() { return std::exchange(tFileOperationError, 0); }
