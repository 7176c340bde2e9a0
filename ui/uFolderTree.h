#pragma once
// The folder tree dialog: the user picks one folder from a tree whose
// contents come entirely from the caller (TFolderTreeModel). No part of the
// application opens it yet; it is a self-contained service.
//
// TfmFolderTree::SelectFolder creates the dialog, shows it modally, frees it
// and returns the path of the node selected when the user pressed OK; an
// empty text for Cancel, Escape, the close button, or OK with nothing
// selected. Main thread only.

#include "ui/uFolderTreeModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

class TfmFolderTree : public QDialog {
    Q_OBJECT
public:
    static QString SelectFolder(const QString &APrompt, const TGetRoots &AGetRoots, const THasChildren &AHasChildren,
                                const TGetChildren &AGetChildren, const TGetImageIdx &AGetImageIdx,
                                TTreeImageSet AImageSet);

    TfmFolderTree(const TFolderTreeCallbacks &ACallbacks, TTreeImageSet AImageSet, QWidget *AParent = nullptr);

    // The path of the node selected now; empty when none is.
    QString SelectedFolderPath() const { return FSelectedPath; }
    TFolderTreeModel *Model() const { return FModel; }
    QTreeView *Tree() const { return FTree; }
    QLineEdit *PathEdit() const { return FPath; }
    QPushButton *OkButton() const { return FOk; }
    QToolButton *CloseButton() const { return FClose; }

    // The caller's question, as window title and caption.
    void SetPrompt(const QString &APrompt);
    // Asks GetRoots for the roots, shows them and expands the last one.
    void LoadRoots();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void SelectionChanged();
    void ApplyTheme();

    TFolderTreeCallbacks FCallbacks;
    TFolderTreeModel *FModel;
    QWidget *FCaption;
    QLabel *FCaptionText;
    QToolButton *FClose;
    QLineEdit *FPath;
    QTreeView *FTree;
    QPushButton *FOk;
    QPushButton *FCancel;
    QString FSelectedPath;
    bool FDark = false;
};
