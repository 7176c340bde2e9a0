// The folder tree dialog: a tree that only the caller's callbacks fill,
// loaded lazily once per node, and the path the dialog answers.
#include "support/TestSupport.h"
#include "ui/uFolderTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <map>

namespace {

// A tree of names by callback path ("" is above the roots), counting the
// questions each path was asked.
struct TFakeTree {
    // A path that is missing here or has an empty list is a leaf.
    std::map<QString, QStringList> Children;
    // An entry appears when GetChildren is first asked for its path, so a missing entry means
    // never asked. Tests look for that with count(), because operator[] would insert a zero.
    std::map<QString, int> ChildrenAsked;
    std::map<QString, int> HasChildrenAsked;
    QStringList Roots;

    // The callbacks hold a pointer to this tree, so it must stay in place and outlive the dialogs
    // that use them. Sets made by separate calls share the same counters.
    TFolderTreeCallbacks Callbacks(bool AWithImages = true)
    {
        TFolderTreeCallbacks c;
        c.GetRoots = [this] { return Roots; };
        c.HasChildren = [this](const QString &APath) {
            ++HasChildrenAsked[APath];
            // Looked up with find so that the question itself adds no entry to Children.
            auto found = Children.find(APath);
            return found != Children.end() && !found->second.isEmpty();
        };
        c.GetChildren = [this](const QString &APath, QStringList &AList) {
            ++ChildrenAsked[APath];
            // For an unknown path this adds an empty list, which HasChildren still answers with
            // false.
            AList = Children[APath];
        };
        // 7 for a path ending in DCIM and 1 for others, so a test can see that the answer for a
        // given path reached the model.
        if (AWithImages)
            c.GetImageIdx = [](const QString &APath) { return APath.endsWith(QLatin1String("DCIM")) ? 7 : 1; };
        return c;
    }
};

// The names are awkward on purpose: a root with blanks and a slash around it, children out of
// order, and one empty and one blank name. Phone is the last root, the one LoadRoots expands.
TFakeTree PhoneTree()
{
    TFakeTree tree;
    tree.Roots = {QStringLiteral("Card"), QStringLiteral(" Phone/ ")};
    // Sorted without regard to case this gives A, b, c, DCIM; a plain sort would put DCIM before
    // b.
    tree.Children[QStringLiteral("Phone")] = {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral(""),
                                              QStringLiteral("DCIM"), QStringLiteral("  "), QStringLiteral("c")};
    tree.Children[QStringLiteral("Phone/DCIM")] = {QStringLiteral("Camera")};
    tree.Children[QStringLiteral("Card")] = {QStringLiteral("x")};
    return tree;
}

// Lists the display texts in row order. It calls no fetchMore itself, and an invalid AParent means
// the roots.
QStringList ChildNames(const QAbstractItemModel &AModel, const QModelIndex &AParent)
{
    QStringList names;
    for (int row = 0; row < AModel.rowCount(AParent); ++row)
        names << AModel.index(row, 0, AParent).data().toString();
    return names;
}

// Returns the first child with exactly this display text, or an invalid index if there is none.
QModelIndex Find(const QAbstractItemModel &AModel, const QModelIndex &AParent, const QString &AName)
{
    for (int row = 0; row < AModel.rowCount(AParent); ++row)
        if (AModel.index(row, 0, AParent).data().toString() == AName)
            return AModel.index(row, 0, AParent);
    return {};
}

// Runs AStep on the modal dialog once it shows; a dialog that never shows or
// never closes is rejected after a few seconds, so the test fails instead of
// hanging.
void WhenShown(const std::function<void(TfmFolderTree *)> &AStep, bool *AReached)
{
    // Owned by the application: a guard still waiting when the last test
    // ends goes with it.
    auto *poll = new QTimer(qApp);
    // The modal dialog blocks its caller in an event loop of its own, but timers still fire there.
    // WhenShown must therefore be called before the dialog is opened.
    poll->setInterval(20);
    auto *guard = new QTimer(qApp);
    guard->setSingleShot(true);
    // Captured by value, since WhenShown returns long before the timers fire. What AReached points
    // to, and what AStep refers to, must still exist when the dialog shows.
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (auto *dialog = qobject_cast<TfmFolderTree *>(QApplication::activeModalWidget())) {
            // Stopped before the step runs: a step that processes events would otherwise let the
            // timer fire again and run it twice.
            poll->stop();
            *AReached = true;
            AStep(dialog);
        }
    });
    // Left running after a success too, because this is where both timers are freed.
    QObject::connect(guard, &QTimer::timeout, [=] {
        poll->stop();
        // Closing the dialog ends its event loop, so the blocked test goes on and can report its
        // failure.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        poll->deleteLater();
        // The guard's own signal is being handled here, so it may only be deleted later.
        guard->deleteLater();
    });
    poll->start();
    guard->start(5000);
}

} // namespace

// Tests that need a dialog build a fake tree of their own, so the question counts start from
// nothing. Most build the dialog directly, call LoadRoots and read its model and view;
// SelectFolder blocks until the dialog closes, so its test prepares the user's steps with
// WhenShown first.
class TestFolderTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two steps per row: ChildPath joins parent and name to the path the dialog shows, and
    // CallbackPath turns that path into the one the callbacks receive.
    void paths_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("callbackPath");
        QTest::newRow("root") << QString() << "Phone" << "Phone" << "Phone";
        QTest::newRow("child") << "Phone" << "DCIM" << "Phone/DCIM" << "Phone/DCIM";
        // A slash that the parent already ends with is not doubled.
        QTest::newRow("below a root with a slash") << "Phone/" << "DCIM" << "Phone/DCIM" << "Phone/DCIM";
        // The root's own slash stays in the shown path and is dropped only for the callbacks.
        QTest::newRow("root with a slash") << QString() << "Phone/" << "Phone/" << "Phone";
        QTest::newRow("below the system root") << "/" << "home" << "/home" << "home";
        // Joining leaves the trailing slashes alone; CallbackPath then strips the slashes at both
        // ends.
        QTest::newRow("absolute with trailing slashes") << "/media" << "card//" << "/media/card//"
                                                        << "media/card";
        // With its only character stripped, the system root is the empty path to the callbacks.
        QTest::newRow("system root") << QString() << "/" << "/" << "";
    }
    void paths()
    {
        QFETCH(QString, parent);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, callbackPath);
        QCOMPARE(TFolderTreeModel::ChildPath(parent, name), path);
        // Fed with the expected path and not with ChildPath's result, so an error in one function
        // does not show up as one in the other.
        QCOMPARE(TFolderTreeModel::CallbackPath(path), callbackPath);
    }

    // The last root is expanded at once; names come sorted without regard
    // to case, empty ones left out; each node is asked for its children once
    // however often it is expanded (even by a model tester's full walk).
    void childrenAreLoadedOncePerNode()
    {
        TFakeTree tree = PhoneTree();
        TfmFolderTree dialog(tree.Callbacks(), isMobile);
        // A dialog built directly has to be told to load its roots. This call also expands the
        // last one, which asks for the children of Phone.
        dialog.LoadRoots();
        TFolderTreeModel &model = *dialog.Model();
        // The blanks around " Phone/ " are gone from the display, its slash is not.
        QCOMPARE(ChildNames(model, {}), (QStringList{"Card", "Phone/"}));
        const QModelIndex phone = model.index(1, 0);
        QVERIFY(dialog.Tree()->isExpanded(phone));
        QCOMPARE(tree.ChildrenAsked[QStringLiteral("Phone")], 1);
        // Checked with count(): reading with operator[] would insert a zero for Card and make the
        // loop below fail.
        QCOMPARE(tree.ChildrenAsked.count(QStringLiteral("Card")), size_t(0));
        // Four of the six names remain; the empty and the blank one are dropped.
        QCOMPARE(ChildNames(model, phone), (QStringList{"A", "b", "c", "DCIM"}));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i = 0; i < 3; ++i) {
            dialog.Tree()->collapse(phone);
            dialog.Tree()->expand(phone);
        }
        QCOMPARE(tree.ChildrenAsked[QStringLiteral("Phone")], 1);

        // Its walk may load nodes that the view never expanded, so the counts are looked at once
        // more afterwards.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const auto &[path, count] : tree.ChildrenAsked)
            QVERIFY2(count == 1, qPrintable(path));
        // Leaves were never asked for children.
        QCOMPARE(tree.ChildrenAsked.count(QStringLiteral("Phone/A")), size_t(0));
        QCOMPARE(tree.ChildrenAsked.count(QStringLiteral("Phone/DCIM/Camera")), size_t(0));
    }

    // Roots show the device picture; children the folder picture or what
    // GetImageIdx says; a node without children shows no expand button.
    void picturesAndExpandButtons()
    {
        TFakeTree tree = PhoneTree();
        TfmFolderTree dialog(tree.Callbacks(), isMobile);
        dialog.LoadRoots();
        TFolderTreeModel &model = *dialog.Model();
        const QModelIndex phone = model.index(1, 0);
        QCOMPARE(model.index(0, 0).data(TFolderTreeModel::ImageIndexRole).toInt(), TFolderTreeModel::DeviceImage);
        QCOMPARE(phone.data(TFolderTreeModel::ImageIndexRole).toInt(), TFolderTreeModel::DeviceImage);
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        const QModelIndex a = Find(model, phone, "A");
        const QModelIndex dcim = Find(model, phone, "DCIM");
        QCOMPARE(a.data(TFolderTreeModel::ImageIndexRole).toInt(), TFolderTreeModel::FolderImage);
        QCOMPARE(dcim.data(TFolderTreeModel::ImageIndexRole).toInt(), 7);
        // A is missing from the fake tree's map, so HasChildren answers false for it; DCIM has
        // Camera below it.
        QVERIFY(!model.hasChildren(a));
        QVERIFY(model.hasChildren(dcim));
        QVERIFY(!model.canFetchMore(a));
        // Called although canFetchMore says no: even a direct call must not reach GetChildren for
        // a leaf.
        model.fetchMore(a);
        QCOMPARE(tree.ChildrenAsked.count(QStringLiteral("Phone/A")), size_t(0));
        QCOMPARE(a.data(TFolderTreeModel::PathRole).toString(), QStringLiteral("Phone/A"));

        TfmFolderTree plain(tree.Callbacks(), isNone);
        plain.LoadRoots();
        // The variant itself is null, so the view is given no icon at all rather than an empty
        // one.
        QVERIFY(plain.Model()->index(0, 0).data(Qt::DecorationRole).isNull());
    }

    // Missing callbacks are skipped: no roots without GetRoots, no expand
    // buttons and no pictures chosen without HasChildren.
    void missingCallbacksAreSkipped()
    {
        TFakeTree tree = PhoneTree();
        TFolderTreeCallbacks noRoots = tree.Callbacks();
        // LoadRoots has to test this callback before it calls it, and leaves the tree empty.
        noRoots.GetRoots = nullptr;
        TfmFolderTree empty(noRoots, isNone);
        empty.LoadRoots();
        QCOMPARE(empty.Model()->rowCount(), 0);

        int imagesAsked = 0;
        TFolderTreeCallbacks flat = tree.Callbacks();
        // Nodes then count as leaves, so expanding the last root must not ask GetChildren,
        // although that callback is still set.
        flat.HasChildren = nullptr;
        flat.GetImageIdx = [&](const QString &) { return ++imagesAsked; };
        TfmFolderTree dialog(flat, isMobile);
        dialog.LoadRoots();
        QCOMPARE(dialog.Model()->rowCount(), 2);
        QVERIFY(!dialog.Model()->hasChildren(dialog.Model()->index(1, 0)));
        // Covers the roots as well: their picture is settled without this callback.
        QCOMPARE(imagesAsked, 0);
        QVERIFY(tree.ChildrenAsked.empty());

        TFolderTreeCallbacks noChildren = tree.Callbacks();
        // HasChildren still says that Phone has children, but nobody can name them, so the
        // expanded root stays without rows.
        noChildren.GetChildren = nullptr;
        TfmFolderTree leaves(noChildren, isNone);
        leaves.LoadRoots();
        QCOMPARE(leaves.Model()->rowCount(leaves.Model()->index(1, 0)), 0);
    }

    void selectionShowsItsPathAndDoubleClickToggles()
    {
        TFakeTree tree = PhoneTree();
        TfmFolderTree dialog(tree.Callbacks(), isMobile);
        dialog.LoadRoots();
        dialog.show();
        // The click position comes from the view's layout, which needs a window on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(640, 480));
        TFolderTreeModel &model = *dialog.Model();
        // Already loaded, because its parent is the root that LoadRoots expanded.
        const QModelIndex dcim = Find(model, model.index(1, 0), "DCIM");
        QTreeView *view = dialog.Tree();
        // Stays valid for the clicks below: expanding this node adds rows under it and does not
        // move it.
        const QPoint at = view->visualRect(dcim).center();
        // Item views take mouse events on their viewport, and visualRect is given in its
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(dialog.SelectedFolderPath(), QStringLiteral("Phone/DCIM"));
        QCOMPARE(dialog.PathEdit()->text(), QStringLiteral("Phone/DCIM"));
        QVERIFY(dialog.PathEdit()->isReadOnly());

        QVERIFY(!view->isExpanded(dcim));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(view->isExpanded(dcim));
        // The double click did not only open the node, it also loaded its children.
        QCOMPARE(ChildNames(model, dcim), QStringList{"Camera"});
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!view->isExpanded(dcim));
    }

    // What SelectFolder answers for each way of closing the dialog.
    void selectFolderAnswers_data()
    {
        QTest::addColumn<QString>("select"); // the node selected first; empty: none
        QTest::addColumn<QString>("close");  // "ok", "escape", "close", "cancel"
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK with a node") << "DCIM" << "ok" << "Phone/DCIM";
        // An empty answer is all the caller gets, the same as for a cancelled dialog.
        QTest::newRow("OK with nothing selected") << "" << "ok" << "";
        QTest::newRow("Escape") << "DCIM" << "escape" << "";
        QTest::newRow("close picture") << "DCIM" << "close" << "";
        QTest::newRow("Cancel") << "A" << "cancel" << "";
    }
    void selectFolderAnswers()
    {
        QFETCH(QString, select);
        QFETCH(QString, close);
        QFETCH(QString, answer);
        TFakeTree tree = PhoneTree();
        const TFolderTreeCallbacks c = tree.Callbacks();
        bool reached = false;
        QString title, caption;
        // Set up before SelectFolder, which does not return until one of these steps has closed
        // the dialog. The local variables captured by reference stay alive that long.
        WhenShown(
            [&](TfmFolderTree *ADialog) {
                // Title and caption are copied now because the dialog no longer exists once
                // SelectFolder has returned.
                title = ADialog->windowTitle();
                caption = ADialog->findChild<QLabel *>(QStringLiteral("lbCaption"))->text();
                TFolderTreeModel &model = *ADialog->Model();
                // Children of the last root are selected by name; without a name the current index
                // is left as it is.
                if (!select.isEmpty())
                    ADialog->Tree()->setCurrentIndex(Find(model, model.index(1, 0), select));
                if (close == QLatin1String("ok"))
                    ADialog->OkButton()->click();
                else if (close == QLatin1String("escape"))
                    QTest::keyClick(ADialog->Tree(), Qt::Key_Escape);
                else if (close == QLatin1String("close"))
                    ADialog->CloseButton()->click();
                else
                    ADialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            },
            &reached);
        const QString result = TfmFolderTree::SelectFolder(QStringLiteral("Choose a phone folder"), c.GetRoots,
                                                           c.HasChildren, c.GetChildren, c.GetImageIdx, isMobile);
        // Without this, a dialog that never appeared could pass the rows that expect an empty
        // answer.
        QVERIFY(reached);
        QCOMPARE(result, answer);
        QCOMPARE(title, QStringLiteral("Choose a phone folder"));
        QCOMPARE(caption, QStringLiteral("Choose a phone folder"));
        // Closing alone would only hide the dialog; a leftover one would still be listed among the
        // top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<TfmFolderTree *>(w), "the dialog is freed");
    }
};

QF_TEST_WIDGETS_MAIN(TestFolderTree)
#include "tst_FolderTree.moc"
