#pragma once
// The lists the result views show, kept on the window's side: the grid's
// listed pairs, the tree's rows with the tree's open groups, and the
// thumbnails' list. The engine keeps the files, the pairs and the filter and
// says what changed in them (resultsAboutToUpdate, resultsUpdated); these
// lists follow, the current view's list only, each rebuild described as a
// TResultsChange so the models pass it on row by row.
//
// Around every change of a list: aboutToRebuild, then rebuilt(generation)
// with LastChange() describing what it did. A model stops reading at
// aboutToRebuild and follows the list at rebuilt. Both are emitted inside
// the change (connect directly; a receiver opens no dialog and changes no
// list). treeExpansionChanged is a notification (connect queued).
//
// Threads: main thread only - construct, call, connect and destroy there.

#include "engine/uResultListing.h"
#include "engine/uScanEngine.h"

#include <QMetaType>
#include <QObject>

#include <unordered_set>
#include <vector>

// A tree group's head travels in a queued notification only to be compared.
Q_DECLARE_OPAQUE_POINTER(const IFile *)
Q_DECLARE_METATYPE(const IFile *)

class TResultLists : public QObject {
    Q_OBJECT
public:
    // Follows AEngine's updates from now on; the lists start empty.
    explicit TResultLists(TScanEngine &AEngine, QObject *AParent = nullptr);
    ~TResultLists() override;

    TScanEngine &Engine() const { return FEngine; }

    // The grid's pairs, the tree's rows and the thumbnails' files, each as
    // its last rebuild left it (another view's list may be stale until its
    // view is current again).
    const TFilePairs &Pairs() const { return FPairs; }
    const TFileList &Tree() const { return FTree; }
    const TFileList &MultiView() const { return FMultiView; }

    // Changes with every rebuild of the lists: aboutToRebuild before,
    // rebuilt (carrying the new value) after.
    quint64 Generation() const { return FGeneration; }
    // What the last rebuild did to the current view's list (its Generation
    // is Generation() right after it): entries that left or came in, none,
    // or a new list. Read in a receiver of rebuilt.
    const TResultsChange &LastChange() const { return FChange; }

    // --- the tree's open groups (new results start with every group closed)
    bool IsGroupOpen(const IFile &AHead) const { return FOpenGroups.count(&AHead) > 0; }
    // Opens or closes the group headed by AHead and updates the tree
    // (UpdateTreeExpansion(&AHead)); nothing when it already was so.
    void SetGroupOpen(const IFile &AHead, bool AOpen);
    // Only the mark: the tree follows at the next UpdateTreeExpansion or
    // rebuild.
    void MarkGroupOpen(const IFile &AHead, bool AOpen);
    // The group headed by AHead opened or closed, or any group when AHead is
    // nullptr: the tree list keeps its order and only gains or loses those
    // groups' members, announced by treeExpansionChanged(AHead). When the
    // tree is not the current view, or its list was emptied by new results,
    // the engine applies its filter again (UpdateFilter(true)) and the list
    // is built whole. AHead is only compared, never followed.
    void UpdateTreeExpansion(const IFile *AHead = nullptr);
    // Puts ARows in place of the tree's list, announced like every rebuild.
    void ReplaceTree(TFileList ARows);

Q_SIGNALS:
    // A list is about to change: a model reading it stops now.
    void aboutToRebuild();
    // A list changed; LastChange says how.
    void rebuilt(quint64 AGeneration);
    // Only groups of the tree opened or closed (no file, check or filter
    // changed; the rows kept their order). AGroup is the head of the group
    // that changed, only to be compared, never followed: the notification
    // may outlive the file. nullptr when any group may have.
    void treeExpansionChanged(const IFile *AGroup);

private:
    void EngineAboutToUpdate(TResultsUpdate::TKind AKind);
    void EngineUpdated(const TResultsUpdate &AUpdate);
    // Every change of a list runs inside this: the announcement before, the
    // new generation and its announcement after, also when the change
    // fails, so a model never stays mid-reset.
    template <class F>
    void Rebuild(F AChange)
    {
        BeginRebuild();
        try {
            AChange();
        } catch (...) {
            FailRebuild();
            throw;
        }
        EndRebuild();
    }
    void BeginRebuild();
    void EndRebuild();
    // Whatever the lists hold now, nothing of it is described.
    void FailRebuild();
    // The current view's list built again from the files and pairs.
    // AListed: the grid's marks, when the engine worked them out already.
    void ListCurrentView(TCurrentView AView, const TKeptItems *AListed);
    // The grid's list from the pairs' marks, the change described.
    void ListGridPairs(const TKeptItems &AListed);
    // The tree's list rebuilt from the files, the change described.
    void ListTree();
    // AFiles were taken out of the results: the grid's list loses their
    // pairs, found by the pairs' addresses alone, without listing every
    // pair again; any other list is built again.
    void TakeOut(TCurrentView AView, const std::vector<const IFile *> &AFiles);
    // New results: every list and open group let go.
    void ForgetAll();

    TScanEngine &FEngine;
    std::vector<QMetaObject::Connection> FConnections;
    TFilePairs FPairs;
    TFileList FTree;
    TFileList FMultiView;
    // The heads of the open groups, by address: held by the engine's files
    // while they are listed, let go with them at new results.
    std::unordered_set<const IFile *> FOpenGroups;
    // FTree was built for the present files (false once new results or a
    // cleanup emptied it).
    bool FTreeListCurrent = false;
    // FTree lists its heads in the order of the files and each group's
    // members in member order, as BuildTree builds it (not a list put in
    // whole): a rebuild can then be described by walking the files.
    bool FTreeListInFileOrder = false;
    // Which pairs FPairs lists (one mark per pair of the engine's pairs), so
    // the next listing tells which entries left and came in by comparing
    // marks; empty when unknown (new results, a cleanup).
    std::vector<char> FListedPairs;
    TResultsChange FChange;
    quint64 FGeneration = 0;
    bool FInEngineUpdate = false;
};
