// The folder lists of the current scan settings as the setup frames edit
// them: the engine keeps them normalised and answers with the list to show.
#include "engine/uScanEngine.h"

#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QFileInfo>

#include <algorithm>

// Edits the include and target lists inside the current scanner's settings. Additions, direct or
// dropped, are joined with the stored items, reduced by OptimizeFolders, assigned back and
// returned; removing and clearing change the stored list directly and report nothing. The entry
// points catch std::exception, log it and return a neutral answer, so nothing of that kind reaches
// the frames.
void TScanEngine::OptimizeFolders(QStringList &AFolders)
{
    if (AFolders.isEmpty())
        return;
    QStringList sorted = AFolders;
    // Parents must sort before their subfolders, because the single pass below only compares an
    // entry with those already kept: "/a/b", "/a" becomes "/a", "/a/b", and "/a/b" is then dropped
    // when subfolders are scanned.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return ComparePaths(a, b) < 0; });
    const bool subfolders = CurrentScanner().GetScannerSettings().ScanSubfolders;
    QStringList kept;
    for (const QString &entry : sorted) {
        // A file stays listed even inside a kept folder. A path that does not exist is no file, so
        // it is treated as a folder.
        const bool isFile = QFileInfo(entry).isFile();
        if (!kept.isEmpty() && !isFile) {
            if (std::any_of(kept.begin(), kept.end(), [&](const QString &k) { return SamePath(k, entry); }))
                continue;
            // A folder inside any kept folder is already covered when
            // subfolders are scanned; checking only the last kept entry would
            // let a sibling that sorts between them hide the nesting.
            if (subfolders &&
                std::any_of(kept.begin(), kept.end(), [&](const QString &k) { return IsSubPath(entry, k); }))
                continue;
        }
        kept << entry;
    }
    AFolders = kept;
}


// Hands out a reference into the live settings, so edits need no writing back. Callers fetch it
// inside their try block.
TSortedStringList &TScanEngine::FolderListOf(TFolderList AList)
{
    TScanSettings &settings = CurrentScanner().GetScannerSettings();
    return AList == TFolderList::Include ? settings.IncludeList : settings.TargetList;
}

TFolderChoice TScanEngine::FolderChoice(bool AMultiSelect)
{
    try {
        return CurrentScanner().FolderChoice(AMultiSelect);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
    return TFolderChoice{TFolderChoice::Folders, AMultiSelect, QStringLiteral("Select Folders"), {}, {}, {}};
}

TLibraryAnswer TScanEngine::CheckChosenLibrary(const QString &APath)
{
    try {
        return CurrentScanner().CheckChosenLibrary(APath);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
    return {};
}

// An empty optional means the addition failed, unlike an empty list. Failing before Assign leaves
// the stored list unchanged.
std::optional<QStringList> TScanEngine::AddFolders(TFolderList AList, const QStringList &AFolders)
{
    try {
        TSortedStringList &list = FolderListOf(AList);
        QStringList combined = list.Items() + AFolders;
        OptimizeFolders(combined);
        list.Assign(combined);
        return combined;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
    return std::nullopt;
}

std::optional<QStringList> TScanEngine::AddDroppedFolders(TFolderList AList, const TDragObject &AData)
{
    try {
        IScanner &scanner = CurrentScanner();
        // A refused drop gives the same empty optional as a failure.
        if (!scanner.GetFeatures().Contains(sfDragDrop) || !scanner.AcceptsDroppedFolders(AData))
            return std::nullopt;
        return AddFolders(AList, scanner.GetDroppedFolders(AData));
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
    return std::nullopt;
}

// Subfolders absorbed earlier by a removed parent do not come back. An exception midway leaves the
// earlier removals in place.
void TScanEngine::RemoveFolders(TFolderList AList, const QStringList &AFolders)
{
    try {
        TSortedStringList &list = FolderListOf(AList);
        for (const QString &folder : AFolders)
            list.Remove(folder);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
}

void TScanEngine::ClearFolders(TFolderList AList)
{
    try {
        FolderListOf(AList).Clear();
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
}
