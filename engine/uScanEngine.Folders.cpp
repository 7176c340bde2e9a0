// Folder requests of the setup frames: the engine edits the include and
// target lists of the current scan settings and refills the sending frame.
#include "engine/uScanEngine.h"

#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

enum class TFolderList { Include, Target };

TSortedStringList &ListOf(TScanSettings &s, TFolderList which)
{
    return which == TFolderList::Include ? s.IncludeList : s.TargetList;
}

void RefillSender(QObject *sender, TFolderList which, const QStringList &folders, bool clearOnly)
{
    if (which == TFolderList::Include) {
        if (auto *c = dynamic_cast<IFoldersContainer *>(sender)) {
            c->ClearFolders();
            if (!clearOnly)
                c->AddFolders(folders);
        }
    } else if (auto *c = dynamic_cast<ITargetFoldersContainer *>(sender)) {
        c->ClearTargetFolders();
        if (!clearOnly)
            c->AddTargetFolders(folders);
    }
}

} // namespace

void TScanEngine::OptimizeFolders(QStringList &AFolders)
{
    if (AFolders.isEmpty())
        return;
    QStringList sorted = AFolders;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return ComparePaths(a, b) < 0; });
    const bool subfolders = CurrentScanner().GetScannerSettings().ScanSubfolders;
    QStringList kept;
    for (const QString &entry : sorted) {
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

void TScanEngine::SubscribeListeners()
{
    auto &bus = TMessageManager::DefaultManager();
    auto on = [this](auto tag) {
        using M = decltype(tag);
        return TMessageManager::DefaultManager().Subscribe<M>(
            [this](const M &m) { HandleFolderMessage(m); });
    };
    (void)bus;
    FSubscriptions = {
        on(TSelectFoldersMessage()),
        on(TSelectTargetFoldersMessage()),
        on(TDropFoldersMessage(TDragObject())),
        on(TDropTargetFoldersMessage(TDragObject())),
        on(TClearFoldersMessage()),
        on(TClearTargetFoldersMessage()),
        on(TRemoveFoldersMessage(QStringList())),
        on(TRemoveTargetFoldersMessage(QStringList())),
        on(TNeedUpdateTreeMessage()),
    };
}

void TScanEngine::UnsubscribeListeners()
{
    for (quint64 id : FSubscriptions)
        TMessageManager::DefaultManager().Unsubscribe(id);
    FSubscriptions.clear();
}

void TScanEngine::HandleFolderMessage(const TMessageBase &AMessage)
{
    if (auto *expansion = dynamic_cast<const TNeedUpdateTreeMessage *>(&AMessage)) {
        UpdateTreeExpansion(expansion->File);
        return;
    }
    auto *request = dynamic_cast<const TFolderRequestMessage *>(&AMessage);
    if (!request)
        return;
    try {
        IScanner &scanner = CurrentScanner();
        TScanSettings &settings = scanner.GetScannerSettings();
        const bool target = dynamic_cast<const TSelectTargetFoldersMessage *>(request) ||
                            dynamic_cast<const TDropTargetFoldersMessage *>(request) ||
                            dynamic_cast<const TClearTargetFoldersMessage *>(request) ||
                            dynamic_cast<const TRemoveTargetFoldersMessage *>(request);
        const TFolderList which = target ? TFolderList::Target : TFolderList::Include;
        TSortedStringList &list = ListOf(settings, which);

        if (auto *remove = dynamic_cast<const TFolderValueMessage<QStringList> *>(request)) {
            for (const QString &folder : remove->Value)
                list.Remove(folder);
            return;
        }
        if (dynamic_cast<const TClearFoldersMessage *>(request) ||
            dynamic_cast<const TClearTargetFoldersMessage *>(request)) {
            list.Clear();
            RefillSender(request->Sender, which, {}, true);
            return;
        }
        QStringList added;
        if (auto *drop = dynamic_cast<const TFolderValueMessage<TDragObject> *>(request)) {
            if (!scanner.GetFeatures().Contains(sfDragDrop) || !scanner.AcceptsDroppedFolders(drop->Value))
                return;
            added = scanner.GetDroppedFolders(drop->Value);
        } else {
            added = scanner.SelectFolders();
        }
        QStringList combined = list.Items() + added;
        OptimizeFolders(combined);
        list.Assign(combined);
        RefillSender(request->Sender, which, combined, false);
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to change the folder list"), e);
    }
}
