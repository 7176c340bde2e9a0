/*
 * Keeps a tree of folder nodes for an item view and fills it branch by branch from callbacks.
 * Loading the roots builds the first level under a hidden root node; each new node asks at once
 * whether it has children, and its own children are listed on the first fetch. Model indexes carry
 * raw node pointers, so nodes must stay at their address while a view can hold an index to them.
 * Rows are added once per node or replaced by a full reset, which keeps the stored row numbers
 * valid.
 */
#include "ui/uFolderTreeModel.h"

#include "foundation/Common.AppLog.h"

#include <algorithm>

// One folder. A node is owned by its parent's Children; holding it through a pointer keeps its
// address unchanged when that vector grows, which the indexes rely on.
struct TFolderTreeModel::TNode {
    QString Name; // trimmed
    QString Path;
    TNode *Parent = nullptr;
    // Position in the parent's Children, written once by MakeNode. Inserting, removing or sorting
    // nodes later would have to renumber them.
    int Row = 0;
    int ImageIndex = FolderImage;
    bool Placeholder = false; // children not asked for yet
    std::vector<std::unique_ptr<TNode>> Children;
};

TFolderTreeModel::TFolderTreeModel(TFolderTreeCallbacks ACallbacks, QObject *AParent)
    : QAbstractItemModel(AParent), FCallbacks(std::move(ACallbacks)), FRoot(std::make_unique<TNode>())
{
}

// Defined here because the header only declares TNode, and destroying the owning pointer needs the
// complete type.
TFolderTreeModel::~TFolderTreeModel() = default;

// "/a/b//" becomes "a/b" and "/" becomes an empty text, while "//a" keeps its second slash and
// gives "/a".
QString TFolderTreeModel::CallbackPath(const QString &APath)
{
    QString path = APath;
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString TFolderTreeModel::ChildPath(const QString &AParentPath, const QString &AName)
{
    if (AParentPath.isEmpty())
        return AName;
    // A parent that ends in "/" (a root named "/") gives no doubled "/".
    return AParentPath.endsWith(QLatin1Char('/')) ? AParentPath + AName : AParentPath + QLatin1Char('/') + AName;
}

// Builds a node without attaching it; the caller appends it and passes the current child count as
// ARow. The node keeps its full path and the callbacks get the shortened one: below a root named
// "/", the child "a" has the path "/a" and is asked about as "a".
std::unique_ptr<TFolderTreeModel::TNode> TFolderTreeModel::MakeNode(TNode *AParent, const QString &AName, int ARow)
{
    auto node = std::make_unique<TNode>();
    node->Name = AName.trimmed();
    node->Parent = AParent;
    node->Row = ARow;
    node->Path = AParent == FRoot.get() ? node->Name : ChildPath(AParent->Path, node->Name);
    if (FCallbacks.HasChildren) {
        const QString path = CallbackPath(node->Path);
        if (FCallbacks.GetImageIdx)
            node->ImageIndex = FCallbacks.GetImageIdx(path);
        node->Placeholder = FCallbacks.HasChildren(path);
    }
    return node;
}

void TFolderTreeModel::LoadRoots(const QStringList &ARoots)
{
    beginResetModel();
    // Frees every node, which is why it happens inside the reset: indexes handed out earlier point
    // to freed memory from here on.
    FRoot->Children.clear();
    for (const QString &name : ARoots) {
        auto node = MakeNode(FRoot.get(), name, int(FRoot->Children.size()));
        // Overrides whatever GetImageIdx answered for a root.
        node->ImageIndex = DeviceImage;
        FRoot->Children.push_back(std::move(node));
    }
    endResetModel();
}

void TFolderTreeModel::SetImages(const QList<QIcon> &AImages)
{
    FImages = AImages;
    if (!FRoot->Children.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(FRoot->Children.size()) - 1, 0), {Qt::DecorationRole});
}

TFolderTreeModel::TNode *TFolderTreeModel::NodeOf(const QModelIndex &AIndex) const
{
    // An invalid index stands for the hidden root, so the same code serves the top level and the
    // folders below it.
    return AIndex.isValid() ? static_cast<TNode *>(AIndex.internalPointer()) : FRoot.get();
}

QString TFolderTreeModel::Path(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? NodeOf(AIndex)->Path : QString();
}

QModelIndex TFolderTreeModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
    const TNode *parent = NodeOf(AParent);
    if (AColumn != 0 || ARow < 0 || ARow >= int(parent->Children.size()))
        return {};
    return createIndex(ARow, 0, parent->Children[size_t(ARow)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex &AChild) const
{
    if (!AChild.isValid())
        return {};
    const TNode *parent = NodeOf(AChild)->Parent;
    // The hidden root must not get an index of its own; top-level rows report an invalid parent
    // instead.
    if (!parent || parent == FRoot.get())
        return {};
    return createIndex(parent->Row, 0, const_cast<TNode *>(parent));
}

int TFolderTreeModel::rowCount(const QModelIndex &AParent) const
{
    if (AParent.column() > 0)
        return 0;
    return int(NodeOf(AParent)->Children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TFolderTreeModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    const TNode *node = NodeOf(AIndex);
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node->Name;
    case Qt::ToolTipRole:
    case PathRole:
        return node->Path;
    case Qt::DecorationRole:
        // The index may come from the caller's callback, and the image list may be empty, so both
        // ends are checked.
        if (node->ImageIndex >= 0 && node->ImageIndex < FImages.size())
            return FImages[node->ImageIndex];
        return {};
    case ImageIndexRole:
        return node->ImageIndex;
    default:
        return {};
    }
}

bool TFolderTreeModel::hasChildren(const QModelIndex &AParent) const
{
    if (AParent.column() > 0)
        return false;
    const TNode *node = NodeOf(AParent);
    // A node not fetched yet has zero rows but still answers true here, which gives it an expand
    // button.
    return node->Placeholder || !node->Children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex &AParent) const
{
    return AParent.isValid() && NodeOf(AParent)->Placeholder;
}

void TFolderTreeModel::fetchMore(const QModelIndex &AParent)
{
    if (!canFetchMore(AParent))
        return;
    TNode *node = NodeOf(AParent);
    // Cleared before the callback runs, so a repeated or nested call returns at once. A failed
    // listing is therefore not retried until the roots are loaded again.
    node->Placeholder = false;
    QStringList names;
    if (FCallbacks.GetChildren) {
        try {
            FCallbacks.GetChildren(CallbackPath(node->Path), names);
        } catch (const std::exception &e) {
            // Nothing may leave an event handler; the folder just shows empty.
            WriteLogException(QStringLiteral("Failed to list the folders of ") + node->Path, e);
            // Drops names the callback had added before it threw, so no partial list is shown.
            names.clear();
        }
    }
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.trimmed().isEmpty(); }),
                names.end());
    // Names that differ only in case keep the callback's order: "b", "A", "a" becomes "A", "a",
    // "b".
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // An empty list would announce rows 0 to -1, which is not a valid insertion.
    if (names.isEmpty()) {
        // The expand button goes: the node turned out to have no children.
        Q_EMIT dataChanged(AParent, AParent);
        return;
    }
    // The announced range must match what is appended, so blank names had to go first. Three names
    // mean rows 0 to 2 and, if HasChildren is set, three calls to it.
    beginInsertRows(AParent, 0, int(names.size()) - 1);
    for (const QString &name : std::as_const(names))
        node->Children.push_back(MakeNode(node, name, int(node->Children.size())));
    endInsertRows();
}

#include "moc_uFolderTreeModel.cpp"
