#pragma once
// Setup frames' tests: the engine's folder lists behind a frame, with every
// request the frame makes written down.

#include "engine/uScanEngine.h"
#include "engine/uScanFolders.h"

#include <QStringList>
#include <QThread>

#include <vector>

namespace qftest {

// The engine's folder lists, with every request a frame makes written down
// as "<request> <list>" (and the paths it carried) in the order made, with
// the thread it was made on.
class TRecordingFolders : public IScanFolders {
public:
    struct TCall {
        QString What;
        QStringList Paths;
    };
    std::vector<TCall> Calls;
    QList<QThread *> Threads;
    QStringList *Journal = nullptr; // shared with the folder dialog

    TFolderChoice FolderChoice(bool AMultiSelect) override
    {
        Note(QStringLiteral("choice"), {});
        return ScanEngine().FolderChoice(AMultiSelect);
    }
    TLibraryAnswer CheckChosenLibrary(const QString &APath) override
    {
        Note(QStringLiteral("check"), {APath});
        return ScanEngine().CheckChosenLibrary(APath);
    }
    std::optional<QStringList> AddFolders(TFolderList AList, const QStringList &AFolders) override
    {
        Note(QStringLiteral("add ") + Name(AList), AFolders);
        return ScanEngine().AddFolders(AList, AFolders);
    }
    std::optional<QStringList> AddDroppedFolders(TFolderList AList, const TDragObject &AData) override
    {
        Note(QStringLiteral("drop ") + Name(AList), AData.Files);
        return ScanEngine().AddDroppedFolders(AList, AData);
    }
    void RemoveFolders(TFolderList AList, const QStringList &AFolders) override
    {
        Note(QStringLiteral("remove ") + Name(AList), AFolders);
        ScanEngine().RemoveFolders(AList, AFolders);
    }
    void ClearFolders(TFolderList AList) override
    {
        Note(QStringLiteral("clear ") + Name(AList), {});
        ScanEngine().ClearFolders(AList);
    }

    // The requests of one kind, in order.
    std::vector<TCall> Of(const QString &AWhat) const
    {
        std::vector<TCall> found;
        for (const TCall &c : Calls)
            if (c.What == AWhat)
                found.push_back(c);
        return found;
    }
    int Count(const QString &AWhat) const { return int(Of(AWhat).size()); }
    void Clear()
    {
        Calls.clear();
        Threads.clear();
    }

private:
    static QString Name(TFolderList AList) { return AList == TFolderList::Include ? "include" : "target"; }
    void Note(const QString &AWhat, const QStringList &APaths)
    {
        Calls.push_back({AWhat, APaths});
        Threads << QThread::currentThread();
        if (Journal)
            *Journal << AWhat;
    }
};

} // namespace qftest
