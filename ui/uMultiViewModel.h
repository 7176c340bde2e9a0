#pragma once
// The rows of the thumbnail view: one row per file of the thumbnails' list
// (originals each followed by their visible duplicates).
//
// The model keeps its own copy of the list, taken by Rebuild. The copy holds
// counted references, so a row's file stays valid however the thumbnails'
// list changes until the next Rebuild or Clear; a paint between the list's
// rebuild and ours shows the previous list, never a freed file.
//
// Checks: a row is checkable unless its file is resolved, or is a master
// file while the scan mode compares against a source (folder comparison,
// fragment search) - the results grid's rule. The file object itself refuses
// checks it does not allow (hidden, resolved, removed, master). A check made
// here never changes the shown selection rule; checksChanged tells the
// window to refresh its selection line.
//
// Threads: main thread only.

#include "engine/uScanner.h"

#include <QAbstractListModel>

class TMultiViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum TRole {
        FullNameRole = Qt::UserRole + 1, // the file's display name (full path)
        SizeTextRole,                    // the file size as a size text
        SimilarityTextRole,              // "N%" or "Original"
        ResolvedRole,                    // bool
        CheckableRole,                   // bool: the check box is enabled
    };

    explicit TMultiViewModel(QObject *AParent = nullptr);

    // Takes a fresh copy of the thumbnails' list (a reset).
    void Rebuild(const TFileList &AFiles);
    // Empties the model (a reset).
    void Clear();

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    // Qt::CheckStateRole sets the file's check; the file may refuse it.
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

    // The file of a row; null outside the rows.
    IFilePtr FileAt(int ARow) const;
    // Checks or unchecks every row from AFirst to ALast (either order,
    // inclusive), then announces checksChanged once.
    void SetChecked(int AFirst, int ALast, bool AChecked);
    // Flips one row's check, then announces checksChanged.
    void ToggleChecked(int ARow);
    // Tells the views that the rows' files changed (checks set elsewhere).
    void RefreshRows(int AFirst, int ALast);

    // The texts and rule of one file, as the tiles show them.
    static QString SimilarityText(const IFilePtr &AFile);
    static bool IsCheckable(const IFilePtr &AFile);

Q_SIGNALS:
    void checksChanged();

private:
    TFileList FFiles;
};
