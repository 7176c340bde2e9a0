/*
 * Drives the folder choosers through real modal file dialogs and checks how filter strings are
 * converted. A chooser call does not return until its dialog closes, so a test first arms a
 * watcher and then makes the call. The watcher's timer fires inside the dialog's event loop, where
 * the test's action inspects the dialog and accepts or rejects it, which lets the call return. The
 * folders One and Two, made once at the start, serve as the choices.
 */
#include "foundation/widgets/Common.PlatformUtils.Dialogs.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include <functional>

namespace {
// Runs AAction on the folder dialog as soon as it is shown.
void WhenDialogShows(std::function<void(QFileDialog *)> AAction)
{
    // The timer has no parent and outlives this function, so the handler has to dispose of it.
    // Until a file dialog is the active modal window, it just keeps polling.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, AAction] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, since an action may process events while it waits
            // for the directory model, and a live timer would then run it a second time. Deletion
            // is deferred because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            AAction(dialog);
        }
    });
    timer->start();
}
} // namespace

class TestPlatformDialogs : public QObject {
    Q_OBJECT
    QString FRoot;

private Q_SLOTS:
    void initTestCase()
    {
        FRoot = qftest::HomeDir() + QStringLiteral("/folders");
        QVERIFY(QDir().mkpath(FRoot + "/One"));
        QVERIFY(QDir().mkpath(FRoot + "/Two"));
    }

    void singleFolderChosen()
    {
        QString caption;
        WhenDialogShows([&](QFileDialog *d) {
            caption = d->windowTitle();
            QCOMPARE(d->directory().absolutePath(), FRoot);
            d->selectFile(FRoot + "/One");
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base class is virtual, so the file dialog's own handling still runs.
            static_cast<QDialog *>(d)->accept();
        });
        QString folder;
        QVERIFY(SelectDirectory("Select Folders", FRoot, folder));
        QCOMPARE(caption, QStringLiteral("Select Folders"));
        QCOMPARE(folder, FRoot + "/One");
    }

    void cancelChoosesNothing()
    {
        WhenDialogShows([](QFileDialog *d) { d->reject(); });
        // Cancelling leaves a single folder variable as it was, whereas the list version further
        // down is expected to empty its list, hence the stale entry put there.
        QString folder = "unchanged";
        QVERIFY(!SelectDirectory("Select Folders", FRoot, folder));
        QCOMPARE(folder, QStringLiteral("unchanged"));

        WhenDialogShows([](QFileDialog *d) { d->reject(); });
        QStringList folders{"stale"};
        QVERIFY(!SelectDirectories("Select Folders", FRoot, &folders, true));
        QVERIFY(folders.isEmpty());
    }

    // No watcher is armed here: without a list to fill, the call has to return false by itself,
    // and a dialog that opened would wait for an answer.
    void noListNoDialog() { QVERIFY(!SelectDirectories("Select Folders", FRoot, nullptr, true)); }

    void severalFoldersChosen()
    {
        WhenDialogShows([&](QFileDialog *d) {
            auto *view = d->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            QVERIFY(view);
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            auto *model = qobject_cast<QFileSystemModel *>(view->model());
            QVERIFY(model);
            // The directory model fills asynchronously.
            QTRY_VERIFY(model->index(FRoot + "/Two").isValid());
            const QModelIndex one = model->index(FRoot + "/One"), two = model->index(FRoot + "/Two");
            // Select adds to the current selection, so the second call keeps the first folder
            // marked. ClearAndSelect would leave Two alone.
            view->selectionModel()->select(one, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            view->selectionModel()->select(two, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            static_cast<QDialog *>(d)->accept();
        });
        QStringList folders;
        QVERIFY(SelectDirectories("Select Folders", FRoot, &folders, true));
        // Sorted so that the result does not depend on the order in which the dialog reports the
        // folders.
        folders.sort();
        QCOMPARE(folders, (QStringList{FRoot + "/One", FRoot + "/Two"}));
    }

    // Filters as the settings and catalogs write them, in Qt's form.
    void fileDialogFilter_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("catalog") << "Lightroom Catalog|*.lrcat" << "Lightroom Catalog (*.lrcat)";
        // The part before the bar becomes the description and the semicolons become spaces. The
        // trailing semicolon must not leave an empty pattern, so "*.jpg;*.png;" ends up as "(*.jpg
        // *.png)".
        QTest::newRow("image types") << "All supported image types|*.jpg;*.png;"
                                     << "All supported image types (*.jpg *.png)";
        // Without a bar there is nothing to convert, and the text comes back unchanged.
        QTest::newRow("already Qt's form") << "Images (*.png)" << "Images (*.png)";
    }
    void fileDialogFilter()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(ToFileDialogFilter(given), expected);
    }
};

QF_TEST_WIDGETS_MAIN(TestPlatformDialogs)
#include "tst_PlatformDialogs.moc"
