#pragma once
// The tree of the folder tree dialog: folders that come entirely from the
// caller's callbacks (a device, an archive, a remote store), never from the
// file system. Children are asked for lazily: a node whose HasChildren
// callback said yes carries a placeholder until it is first expanded
// (fetchMore); then GetChildren is called once for it, its names sorted
// without regard to case, empty names left out. Collapsing and expanding
// again calls nothing.
//
// Paths: a root's path is its name trimmed; a child's path is its parent's
// path, "/" and its own trimmed name (its name alone below a root whose path
// is empty). The callbacks get the path with one leading "/" and every
// trailing "/" removed (CallbackPath).
//
// Main thread only; the callbacks are called synchronously on it. Missing
// callbacks are skipped: no children without GetChildren, no expand buttons
// (and no image choice) without HasChildren.

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

using TGetRoots = std::function<QStringList()>;
using THasChildren = std::function<bool(const QString &APath)>;
using TGetChildren = std::function<void(const QString &APath, QStringList &AChildren)>;
using TGetImageIdx = std::function<int(const QString &APath)>;

enum TTreeImageSet { isNone, isMobile };

struct TFolderTreeCallbacks {
    TGetRoots GetRoots;
    THasChildren HasChildren;
    TGetChildren GetChildren;
    TGetImageIdx GetImageIdx;
};

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The images of isMobile: 0 "Device", 1 "Folder".
    static constexpr int DeviceImage = 0;
    static constexpr int FolderImage = 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int PathRole = Qt::UserRole + 2;

    explicit TFolderTreeModel(TFolderTreeCallbacks ACallbacks, QObject *AParent = nullptr);
    ~TFolderTreeModel() override;

    // Replaces the tree by one node per root name (GetRoots's answer).
    void LoadRoots(const QStringList &ARoots);
    // The pictures shown for image indexes (none: no pictures).
    void SetImages(const QList<QIcon> &AImages);

    QString Path(const QModelIndex &AIndex) const;
    static QString CallbackPath(const QString &APath);
    static QString ChildPath(const QString &AParentPath, const QString &AName);

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = {}) const override;
    QModelIndex parent(const QModelIndex &AChild) const override;
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &AParent = {}) const override;
    bool canFetchMore(const QModelIndex &AParent) const override;
    void fetchMore(const QModelIndex &AParent) override;

private:
    struct TNode;
    TNode *NodeOf(const QModelIndex &AIndex) const;
    std::unique_ptr<TNode> MakeNode(TNode *AParent, const QString &AName, int ARow);

    TFolderTreeCallbacks FCallbacks;
    std::unique_ptr<TNode> FRoot; // invisible: its children are the roots
    QList<QIcon> FImages;
};
