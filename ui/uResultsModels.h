#pragma once
// Item models of the results grid and the results tree. Both read the
// engine's filtered lists on demand: no copy of the rows, nothing per row
// but what the visible cells ask for.
//
// The row count is the model's own: it follows the engine's list when the
// window updates the view (Update) or when the engine announces a rebuild
// (BeginRebuild/EndRebuild). Between those a cell beyond the list reads as
// empty, so a list that shrank under the view never reads out of bounds.
//
// Threads: main thread only (the engine rebuilds these lists there too).

#include "engine/uScanEngine.h"
#include "ui/uResultColumns.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class TImageSizeCache;

class TResultsModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    TResultsModelBase(TScanEngine &AEngine, int AColumnCount, QStringList AHeaders, QObject *AParent);

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

    // The window's update routine: the row count follows the list. With the
    // same count every row is repainted (checks, colours) and the selection
    // stays; with another count the model resets.
    void Update();
    // No rows, whatever the list holds.
    void Clear();
    // Around a change of the list's order or contents.
    void BeginRebuild();
    void EndRebuild();
    bool IsRebuilding() const { return FRebuilding; }

    // Sort state of a column: 1 ascending, -1 descending, 0 unsorted. A
    // sorted column's header reads the arrow, a blank and its text.
    int SortTag(int AColumn) const { return FSortTags.at(size_t(AColumn)); }
    void SetSortTag(int AColumn, int ATag);
    void ResetSortTags();
    // Headers are translated when shown; after a language switch the
    // window asks for them again.
    void RetranslateHeaders();

    // Whether a file's check box may be changed: never for a resolved file,
    // nor for a master file where masters are the fixed side (folder
    // comparison, fragment search).
    bool IsCheckable(const IFile &AFile) const;

protected:
    virtual int ListCount() const = 0;
    virtual bool IsCheckColumn(int AColumn) const = 0;
    bool IsListRow(int ARow) const { return ARow >= 0 && ARow < FRowCount && ARow < ListCount(); }
    // The name colours and strike-out shared by both views.
    QVariant NameStyle(const IFile &AFile, int ARole) const;

    TScanEngine &FEngine;
    // What assistive technology reads for a column without a header text.
    QStringList FSpokenHeaders;

private:
    int FColumnCount;
    QStringList FHeaders;
    std::vector<int> FSortTags;
    int FRowCount = 0;
    bool FRebuilding = false;
};

// One row per pair of the engine's filtered pair list.
class TResultsGridModel : public TResultsModelBase {
    Q_OBJECT
public:
    explicit TResultsGridModel(TScanEngine &AEngine, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The pair of a row, or nullptr outside the list.
    const TFilePair *PairAt(int ARow) const;

protected:
    int ListCount() const override { return int(FEngine.FilteredPairs().size()); }
    bool IsCheckColumn(int AColumn) const override { return AColumn == colOrigCheck || AColumn == colDupCheck; }
};

// One row per entry of the engine's filtered tree list: group heads and,
// below each expanded head, its visible members.
class TResultsTreeModel : public TResultsModelBase {
    Q_OBJECT
public:
    TResultsTreeModel(TScanEngine &AEngine, TImageSizeCache &ASizes, QObject *AParent = nullptr);
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // The file of a row, or nullptr outside the list.
    IFilePtr FileAt(int ARow) const;
    // The row showing the file, or -1.
    int RowOf(const IFile *AFile) const;

protected:
    int ListCount() const override { return int(FEngine.FilteredTree().size()); }
    bool IsCheckColumn(int AColumn) const override { return AColumn == colCheck; }

private:
    QVariant SizeText(const IFilePtr &AFile, bool AWidth) const;
    TImageSizeCache &FSizes;
};
