#pragma once
// The scan engine's shared vocabulary: enumerations, sets and records that
// cross module boundaries, and the one message a file object sends the
// engine.
//
// Header only on purpose: the window's and the dialogs' code uses these
// records without needing the engine's sources.
//
// Ordinals are fixed. Scan modes, views and selection rules are stored in the
// settings file and in scan files as numbers, so new values may only ever be
// appended, never inserted or reordered.
//
// Reference-counted interfaces (image files, scanners) are shared as
// std::shared_ptr; a null pointer plays the part of "no file"/"not created".

#include "foundation/Common.EnumSet.h"
#include "foundation/Common.MessageBus.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class IFile;
using IFilePtr = std::shared_ptr<IFile>;
class IScanner;
using IScannerPtr = std::shared_ptr<IScanner>;

// ---------------------------------------------------------------------------
// Enumerations

enum TScanMode : quint8 {
    smStandard,
    smMobile,
    smFolderComparison,
    smPicasa,
    smPhotos,
    smLightroomClassic,
    smPaintShopPro,
    smFragmentSearch,
};

enum TScannerStatus : quint8 {
    ssIdle,
    ssScanning,
    ssProcessing,
    ssMatching,
    ssGrouping,
    ssCanceled,
    ssPaused,
    ssFinished,
};

enum TCurrentView : quint8 {
    cvUnknown,
    cvGrid,
    cvTree,
    cvMulti,
    cvTheatre,
};

enum TAutoSelectMode : quint8 {
    asmCustom,
    asmDuplicates,
    asmOriginals,
    asmClear,
    asmReverse,
    asmHiRes,
    asmLoRes,
    asmLargest,
    asmSmallest,
    asmKeepOldest,
    asmKeepNewest,
    asmWithTags,
    asmWithoutTags,
    asmOriginalName,
};

enum TOperation : quint8 {
    opMove,
    opSymLink,
    opHardLink,
    opDelete,
    opTrash,
    opRemoveSelected,
    opRemoveResolved,
    opUndo,
};

enum TLinkType : quint8 {
    ltSymbolic,
    ltNtfsHard,
};

// What an operation that puts a file into the Trash (a move to the Trash,
// a replacement by a link) does when the Trash cannot take the file.
enum TTrashFallback : quint8 {
    tfKeepFile,          // fail and leave the file as it is
    tfDeletePermanently, // the user agreed: the file goes for good
};

enum TOperationStatus : quint8 {
    osPrepare,
    osInProgress,
    osDone,
};

enum TScannerFeature : quint8 {
    sfDragDrop,
    sfDirectPathInput,
    sfKeepFolderStructure,
    sfRemoveEmptyFolders,
};

enum TChangeScanModeEvent : quint8 {
    csmBefore,
    csmAfter,
};

enum TFileFlag : quint8 {
    ffValid,
    ffHidden,
    ffRemoved,
    ffIsChecked,
    ffExpanded, // unused (the window keeps the tree's open groups); keeps the stored ordinals after it
    ffFlag,
    ffResolved,
    ffMaster,
    ffAutoRemoved,
};

// Number of values of each enumeration, for range checks on ordinals read
// from files (a stored number outside the range must not reach code that
// indexes or switches by it).
template <typename E>
struct TEnumInfo;
#define QF_ENUM_INFO(E, Last)                                                                      \
    template <>                                                                                    \
    struct TEnumInfo<E> {                                                                          \
        static constexpr int Count = int(Last) + 1;                                                \
    };
QF_ENUM_INFO(TScanMode, smFragmentSearch)
QF_ENUM_INFO(TScannerStatus, ssFinished)
QF_ENUM_INFO(TCurrentView, cvTheatre)
QF_ENUM_INFO(TAutoSelectMode, asmOriginalName)
QF_ENUM_INFO(TOperation, opUndo)
QF_ENUM_INFO(TLinkType, ltNtfsHard)
QF_ENUM_INFO(TOperationStatus, osDone)
QF_ENUM_INFO(TScannerFeature, sfRemoveEmptyFolders)
QF_ENUM_INFO(TChangeScanModeEvent, csmAfter)
QF_ENUM_INFO(TFileFlag, ffAutoRemoved)
#undef QF_ENUM_INFO

template <typename E>
constexpr bool IsValidOrdinal(int ordinal)
{
    return ordinal >= 0 && ordinal < TEnumInfo<E>::Count;
}

// The ordinal as the enumeration, or the fallback when it is out of range.
template <typename E>
constexpr E OrdinalToEnum(int ordinal, E fallback)
{
    return IsValidOrdinal<E>(ordinal) ? E(ordinal) : fallback;
}

// ---------------------------------------------------------------------------
// Sets (bit n = ordinal n)

using TSupportedOperations = TEnumSet<TOperation, quint8>;
using TScannerFeatures = TEnumSet<TScannerFeature, quint8>;
using TFileFlags = TEnumSet<TFileFlag, quint16>;

static_assert(TEnumInfo<TOperation>::Count <= TSupportedOperations::Capacity);
static_assert(TEnumInfo<TScannerFeature>::Count <= TScannerFeatures::Capacity);
static_assert(TEnumInfo<TFileFlag>::Count <= TFileFlags::Capacity);

// ---------------------------------------------------------------------------
// Records

// One undoable step of one file. A deletion or a link replacement whose
// file went for good (the Trash could not take it) has an empty DestPath:
// nothing can bring that file back.
struct TUndoInformation {
    TOperation Operation = opMove;
    QString SourcePath;
    QString DestPath;
};

// True for the record of a file that was removed for good instead of being
// put into the Trash.
inline bool IsUnrestorable(const TUndoInformation &AInfo)
{
    return AInfo.DestPath.isEmpty() &&
           (AInfo.Operation == opDelete || AInfo.Operation == opSymLink || AInfo.Operation == opHardLink);
}

// Progress of a file operation or of an undo.
struct TOperationProgress {
    bool IsUndo = false;
    TOperation Operation = opMove;
    TOperationStatus Status = osPrepare;
    qint32 TotalCount = 0;
    qint32 ErrorCount = 0;
    float Progress = 0.0f; // percent, 0..100
    // Of TotalCount: files removed for good because the Trash could not take
    // them (the user agreed); and files left as they were without an error:
    // kept because the Trash could not take them (the user did not agree),
    // skipped because they already are in the destination folder, and
    // skipped because they were no longer there to delete.
    qint32 DeletedCount = 0;
    qint32 SkippedCount = 0;
    qint32 KeptCount = 0;
    qint32 MissingCount = 0;
    // Of ErrorCount: files that failed because their destination had no
    // space left.
    qint32 NoSpaceCount = 0;
};

// A question a file operation waits for before it touches any file: the
// Trash cannot take some of its files; may they be deleted permanently?
// Run names the waiting run: an answer naming another run is ignored.
struct TOperationQuestion {
    quint64 Run = 0;
    QString Text; // translated
    qint32 Files = 0; // the files the Trash cannot take
};

// The engine's live counters while a scan runs.
struct TScanStatistics {
    qint32 Total = 0;
    qint32 Current = 0;
    qint32 Duplicates = 0;
    QString StatusText;
    QString CurrentPath;
    IFilePtr CurrentFile; // may be null
    // Image files left out because their names are not valid UTF-8; counted
    // for the whole scan.
    qint32 InvalidNames = 0;
    // Files that vanished or could not be read during the scan, and folders
    // that could not be read (or named); counted for the whole scan.
    qint32 UnreadableFiles = 0;
    qint32 UnreadableFolders = 0;
};

// Snapshot of a running scan, handed to the user interface.
struct TProgressInfo {
    qint32 Total = 0;
    qint32 Current = 0;
    qint32 Duplicates = 0;
    qint32 Exact = 0;
    qint32 Similar = 0;
    qint64 FreeUpSpace = 0; // bytes
    qint32 PercentDone = 0; // 0..100
    QString TimeElapsed;
    QString StatusText;
    QString Path;
    IFilePtr CurrentFile;
};

// Snapshot of the current selection.
struct TSelectionInfo {
    QString FileName;
    qint32 SelectedCount = 0;
    qint64 SelectedSize = 0; // bytes
    bool IsDangerous = false;
    bool IsAnyOriginalSelected = false;
};

// Statistics of the finished scan.
struct TFileStats {
    qint32 TotalScanned = 0;
    qint32 TotalFiles = 0;
    qint32 Duplicates = 0;
    qint32 ExactMatches = 0;
    qint32 SimilarFiles = 0;
    qint64 FreeUpSpace = 0; // bytes
    qint32 InvalidNames = 0; // image files left out: name not valid UTF-8
    qint32 UnreadableFiles = 0;   // vanished or could not be read
    qint32 UnreadableFolders = 0; // could not be read, or named
    // The last scan was stopped by the user before it finished; Analysed is
    // the number of images it had analysed by then (the results hold the
    // matches among them only).
    bool Stopped = false;
    qint32 Analysed = 0;
};

// A scanner "class": makes a fresh scanner instance. Each scanner module
// registers one of these with the engine under its scan mode.
using TScannerClass = std::function<IScannerPtr()>;

// One entry of the engine's scanner registry.
struct TScannerInfo {
    TScannerClass ScannerClass;
    IScannerPtr Instance; // null until first use
};

// Called by a scanner once per accepted file while it enumerates a folder.
using TGetFilesCallback = std::function<void(const IFilePtr &)>;

// The data of a drag that ended on a setup frame: the dropped file names as
// the drop delivered them. Copyable, so it can travel inside a message.
struct TDragObject {
    QStringList Files;
};

// ---------------------------------------------------------------------------
// Folder lists of the scan settings and what the user is asked to add

// Which folder list of the current scan settings: the folders to scan (the
// source side of a comparison, the folders a fragment is searched in), or
// the target side of a comparison.
enum class TFolderList : quint8 { Include, Target };

// What the user is asked for to add to a folder list, as a scanner
// describes it: folders (several, or one), or the one library a library
// scanner scans (a catalog file, or a library package folder). The window
// shows the dialog; the engine never does.
struct TFolderChoice {
    enum TKind : quint8 { Folders, LibraryFile, LibraryFolder };
    TKind Kind = Folders;
    bool MultiSelect = false;
    QString Caption;       // English; the window translates it
    QString InitialFolder; // empty: the dialog's own choice
    QString ProposedFile;  // full path of the library proposed, or empty
    QString Filter;        // "Description|pattern"
};

// A scanner's look at a library the user chose: the path to add (empty:
// nothing is added) and a warning for the user (translated; empty: none).
struct TLibraryAnswer {
    QString Path;
    QString Warning;
};

// ---------------------------------------------------------------------------
// Engine messages

