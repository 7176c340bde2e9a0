// The move-to dialog: its title, the folder it answers and refuses, and the
// two scan settings it edits.
#include "dialogs/MoveTo.h"
#include "dialogs/uFolderChoice.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/widgets/uAppDialog.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "dialogs/ResultDialogFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <memory>

namespace {

// Sets only the two fields that the dialog's title depends on in these tests; the others keep
// their defaults.
TSelectionInfo Selection(int ACount, const QString &AFileName)
{
    TSelectionInfo info;
    info.SelectedCount = ACount;
    info.FileName = AFileName;
    return info;
}

// Looks through all levels below AParent and needs both the object name and the type to match.
// Otherwise it returns null, which the callers use unchecked, so renaming a control in the dialog
// means changing the name here too.
template <class W>
W *Find(QWidget *AParent, const char *AName)
{
    return AParent->findChild<W *>(QString::fromLatin1(AName));
}

} // namespace

// Drives the move-to dialog through its static GetDestinationFolder, which blocks until the dialog
// is closed. Each such test therefore first queues a lambda with WhenModal that fills in and
// clicks the controls, then makes the call and compares what the lambda noted. The scanner's
// settings and features are shared state: init resets them before each test, and the dialog reads
// them when it opens and writes back to them.
class TestMoveTo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> FMain;
    QString FFolder; // an existing destination

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        qftest::DialogScanner();
        FFolder = qftest::HomeDir() + QStringLiteral("/Destination");
        QVERIFY(QDir().mkpath(FFolder));
        // The target of the "a file" row: a path that exists but is no folder.
        qftest::WriteFile(qftest::HomeDir() + QStringLiteral("/a-file.jpg"), "not a folder");
    }
    void init()
    {
        // The tests rely on an empty FolderToMoveDups and on the default features; without the
        // reset, what one test stored would show up in the next one's dialog.
        qftest::DialogScanner().Reset();
        FMain = qftest::ShowMainWindow();
    }
    void cleanup() { FMain.reset(); }

    void titleNamesTheFilesToMove_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        // The name is used only for a single file, and only its last part: the full path becomes
        // "IMG_0001.jpg". With two files the name given is ignored, and without a name even a
        // single file is counted.
        QTest::newRow("one named file") << 1 << QStringLiteral("/photos/2019/IMG_0001.jpg")
                                        << QStringLiteral("Move IMG_0001.jpg to folder");
        QTest::newRow("two files") << 2 << QStringLiteral("/photos/a.jpg") << QStringLiteral("Move 2 files ...");
        QTest::newRow("one file without a name") << 1 << QString() << QStringLiteral("Move 1 file ...");
        QTest::newRow("nothing checked keeps the title") << 0 << QString() << QStringLiteral("Move to folder ...");
    }
    void titleNamesTheFilesToMove()
    {
        QFETCH(int, count);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        TfmMoveTo dialog;
        dialog.SetTitleFor(Selection(count, fileName));
        QCOMPARE(dialog.CaptionLabel()->text(), title);
    }

    void longNameIsShortenedInTheMiddle_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("300 characters") << 300;
        QTest::newRow("3000 characters") << 3000;
    }
    void longNameIsShortenedInTheMiddle()
    {
        QFETCH(int, length);
        const QString name = QStringLiteral("begin") + QString(length - 13, QLatin1Char('x')) + QStringLiteral("end.jpg");
        TfmMoveTo dialog;
        dialog.SetTitleFor(Selection(1, QStringLiteral("/photos/") + name));
        const QString title = dialog.CaptionLabel()->text();
        QVERIFY2(title.startsWith(QStringLiteral("Move begin")), qPrintable(title));
        QVERIFY2(title.endsWith(QStringLiteral("end.jpg to folder")), qPrintable(title));
        // U+2026 is the ellipsis. Together with the checks of both ends it proves that the cut is
        // in the middle, so the start and the extension stay readable.
        QVERIFY(title.contains(QChar(0x2026)));
        // Measured in the font the title is shown in, once the dialog is up.
        dialog.show();
        // Bold text is wider than regular text. A title shortened to the measure of the wrong font
        // could pass the other checks and still not fit the label.
        QVERIFY(dialog.CaptionLabel()->font().bold());
        QVERIFY(dialog.CaptionLabel()->fontMetrics().horizontalAdvance(title) <= dialog.CaptionLabel()->width());
    }

    void typedFolderIsAnsweredAndRemembered()
    {
        qftest::TModalWatchdog watchdog;
        qftest::DialogScanner().GetScannerSettings().FolderToMoveDups = QStringLiteral("/remembered");
        bool editable = false;
        QString shown;
        // Runs while GetDestinationFolder below is waiting. The field's text is read before it is
        // overwritten, to see what the dialog proposed.
        qftest::WhenModal([&](QWidget *w) {
            auto *edit = Find<QLineEdit>(w, "edMoveDups");
            editable = !edit->isReadOnly();
            shown = edit->text();
            edit->setText(FFolder);
            Find<QPushButton>(w, "btnContinue")->click();
        });
        QCOMPARE(TfmMoveTo::GetDestinationFolder(Selection(2, QString())), FFolder);
        QVERIFY(editable);
        QCOMPARE(shown, QStringLiteral("/remembered"));
        // Continue stores the answered folder in place of the one remembered before, so the next
        // dialog proposes it.
        QCOMPARE(qftest::DialogScanner().GetScannerSettings().FolderToMoveDups, FFolder);
        QVERIFY(!watchdog.Fired());
    }

    void typedHomeFolderIsTheHomeFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        // The expected answers are built from the test's home folder, so the dialog has to take
        // "~" for that same folder.
        QTest::newRow("~/Destination") << "~/Destination" << qftest::HomeDir() + QStringLiteral("/Destination");
        QTest::newRow("~") << "~" << qftest::HomeDir();
    }
    void typedHomeFolderIsTheHomeFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        qftest::TModalWatchdog watchdog;
        // Started elsewhere, as from a desktop menu: "~" is not a folder
        // below the working folder.
        QDir::setCurrent(QStringLiteral("/"));
        qftest::WhenModal([&](QWidget *w) {
            Find<QLineEdit>(w, "edMoveDups")->setText(typed);
            Find<QPushButton>(w, "btnContinue")->click();
        });
        QCOMPARE(TfmMoveTo::GetDestinationFolder(Selection(2, QString())), answer);
        // The full path is remembered and not the "~" as typed, so the setting does not depend on
        // being expanded again.
        QCOMPARE(qftest::DialogScanner().GetScannerSettings().FolderToMoveDups, answer);
        QVERIFY(!watchdog.Fired());
    }

    void withoutTypedPathsOnlyBrowseChoosesAndNothingIsRemembered()
    {
        qftest::TModalWatchdog watchdog;
        auto &scanner = qftest::DialogScanner();
        // Leaves out sfDirectPathInput, which is what makes the path field read-only here. The
        // feature set is replaced as a whole, not added to.
        scanner.Features = TScannerFeatures{} + sfKeepFolderStructure;
        // The folder dialog: cancelled until the test gives it an answer.
        QString folderToChoose;
        int folderDialogs = 0;
        QList<TFolderChoice> asked;
        // The hook is global and the new one refers to locals of this test. The guard puts the old
        // one back even when a failed check returns early.
        const TFolderDialogHook previous = FolderDialogHook();
        FolderDialogHook() = [&](const TFolderChoice &AChoice) {
            ++folderDialogs;
            asked << AChoice;
            // An empty list stands for a cancelled folder dialog. The hook reads folderToChoose at
            // each call, so one browse can be cancelled and the next one answered.
            return folderToChoose.isEmpty() ? QStringList() : QStringList{folderToChoose};
        };
        const auto restore = qScopeGuard([&] { FolderDialogHook() = previous; });
        scanner.GetScannerSettings().FolderToMoveDups = QStringLiteral("/remembered");
        // Both start with values that the checks below refuse. If the lambda never ran, the test
        // would fail instead of passing on defaults.
        bool editable = true;
        QString shown = QStringLiteral("<unread>"), afterCancelledBrowse, afterBrowse;
        qftest::WhenModal([&](QWidget *w) {
            auto *edit = Find<QLineEdit>(w, "edMoveDups");
            editable = !edit->isReadOnly();
            shown = edit->text();
            auto *browse = Find<QPushButton>(w, "sbSelectFolder");
            browse->click(); // the folder dialog is cancelled
            afterCancelledBrowse = edit->text();
            folderToChoose = FFolder;
            browse->click();
            afterBrowse = edit->text();
            Find<QPushButton>(w, "btnContinue")->click();
        });
        QCOMPARE(TfmMoveTo::GetDestinationFolder(Selection(1, QStringLiteral("/p/a.jpg"))), FFolder);
        QVERIFY(!editable);
        // The remembered folder is not proposed when paths cannot be typed, and cancelling the
        // browse leaves the field as empty as it was.
        QCOMPARE(shown, QString());
        QCOMPARE(afterCancelledBrowse, QString());
        QCOMPARE(afterBrowse, FFolder);
        QCOMPARE(folderDialogs, 2);
        // One folder, in the scanner's own dialog.
        QCOMPARE(asked[0].Kind, TFolderChoice::Folders);
        QVERIFY(!asked[0].MultiSelect);
        // The answered folder is not stored either: the old value survives, though FFolder was
        // chosen and returned.
        QCOMPARE(scanner.GetScannerSettings().FolderToMoveDups, QStringLiteral("/remembered"));
        QVERIFY(!watchdog.Fired());
    }

    void continueRefusesWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("warning");
        const QString choose = QStringLiteral("Please select destination folder");
        const QString missing = QStringLiteral("The specified folder does not exist");
        // Only an empty field gets the request to select a folder. A missing path, a file and a
        // relative name all get the same message that the folder does not exist.
        QTest::newRow("empty") << QString() << choose;
        QTest::newRow("missing") << qftest::HomeDir() + QStringLiteral("/no/such/folder") << missing;
        QTest::newRow("a file") << qftest::HomeDir() + QStringLiteral("/a-file.jpg") << missing;
        QTest::newRow("relative") << QStringLiteral("Destination") << missing;
    }
    void continueRefusesWhatIsNoFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, warning);
        qftest::TModalWatchdog watchdog;
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        // The relative name exists below the working folder: still refused.
        QDir::setCurrent(qftest::HomeDir());
        QString warned;
        bool stayedOpen = false;
        qftest::WhenModal([&](QWidget *w) {
            Find<QLineEdit>(w, "edMoveDups")->setText(folder);
            // The answer to the warning is armed before Continue is clicked, because that click
            // does not return until the warning is closed. Passing w tells the driver about the
            // dialog that is already open.
            qftest::WhenModal(
                [&](QWidget *question) {
                    auto *dialog = qobject_cast<TAppDialog *>(question);
                    QVERIFY(dialog);
                    warned = dialog->findChild<QLabel *>(QStringLiteral("txtBody"))->text();
                    dialog->Buttons().at(0)->click();
                },
                w);
            Find<QPushButton>(w, "btnContinue")->click();
            // Read after the warning has gone and before Cancel, so it shows that the refusal
            // alone did not close the dialog.
            stayedOpen = w->isVisible();
            Find<QPushButton>(w, "btnCancel")->click();
        });
        QCOMPARE(TfmMoveTo::GetDestinationFolder(Selection(3, QString())), QString());
        QCOMPARE(warned, warning);
        QVERIFY(stayedOpen);
        // A refused folder must not be remembered; the setting still has the empty value from the
        // reset.
        QCOMPARE(qftest::DialogScanner().GetScannerSettings().FolderToMoveDups, QString());
        // The dialog and its warning each dimmed and undimmed once.
        QCOMPARE(fades.Count(), 4);
        // The first request dims and the last one undims, so the main window is not left dimmed
        // after both dialogs are closed.
        QCOMPARE(fades.Seen.front().Value, true);
        QCOMPARE(fades.Seen.back().Value, false);
        QVERIFY(!watchdog.Fired());
    }

    void cancellingAnswersNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("btnCancel");
        QTest::newRow("Escape") << QStringLiteral("Escape");
        QTest::newRow("close picture") << QStringLiteral("imgCapClose");
    }
    void cancellingAnswersNothing()
    {
        QFETCH(QString, how);
        qftest::TModalWatchdog watchdog;
        qftest::WhenModal([&](QWidget *w) {
            // A valid folder is entered first. The empty answer then comes from cancelling and not
            // from a path that would have been refused anyway.
            Find<QLineEdit>(w, "edMoveDups")->setText(FFolder);
            if (how == QLatin1String("Escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else if (how == QLatin1String("imgCapClose"))
                Find<QToolButton>(w, "imgCapClose")->click();
            else
                Find<QPushButton>(w, "btnCancel")->click();
        });
        QCOMPARE(TfmMoveTo::GetDestinationFolder(Selection(1, QStringLiteral("/p/a.jpg"))), QString());
        QCOMPARE(qftest::DialogScanner().GetScannerSettings().FolderToMoveDups, QString());
        QVERIFY(!watchdog.Fired());
    }

    void keepFolderStructureIsShownPerScannerAndStoredEvenOnCancel_data()
    {
        QTest::addColumn<bool>("feature");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("continueWith");
        QTest::newRow("switched on, cancelled") << true << false << false;
        QTest::newRow("switched off, cancelled") << true << true << false;
        QTest::newRow("switched on, continued") << true << false << true;
        QTest::newRow("scanner without the feature") << false << true << false;
    }
    void keepFolderStructureIsShownPerScannerAndStoredEvenOnCancel()
    {
        QFETCH(bool, feature);
        QFETCH(bool, stored);
        QFETCH(bool, continueWith);
        qftest::TModalWatchdog watchdog;
        auto &scanner = qftest::DialogScanner();
        // Direct input stays on in both cases, so the folder can be typed and the rows differ only
        // in the feature under test.
        scanner.Features = feature ? TScannerFeatures{} + sfDirectPathInput + sfKeepFolderStructure
                                   : TScannerFeatures{} + sfDirectPathInput;
        scanner.GetScannerSettings().KeepFolderStructure = stored;
        // Each starts as the opposite of what is expected, so the checks below fail if the dialog
        // never opened.
        bool shown = !feature, shownChecked = !stored;
        qftest::WhenModal([&](QWidget *w) {
            auto *keep = Find<QCheckBox>(w, "chkKeepFolderStruct");
            shown = keep->isVisible();
            shownChecked = keep->isChecked();
            // The box is clicked only where it is shown. Without the feature it still has the
            // stored state, but the user cannot reach it.
            if (feature)
                keep->click();
            Find<QLineEdit>(w, "edMoveDups")->setText(FFolder);
            Find<QPushButton>(w, continueWith ? "btnContinue" : "btnCancel")->click();
        });
        // The answer does not matter here; the call is made for what it leaves in the settings.
        TfmMoveTo::GetDestinationFolder(Selection(2, QString()));
        QCOMPARE(shown, feature);
        QCOMPARE(shownChecked, stored);
        // The click turns the stored value round, and it stays so even after Cancel: false becomes
        // true in the first row, true becomes false in the second. Without the feature the stored
        // true is untouched.
        QCOMPARE(scanner.GetScannerSettings().KeepFolderStructure, feature ? !stored : stored);
        QVERIFY(!watchdog.Fired());
    }

    void everyControlIsNamed()
    {
        // Built but never shown: the controls must have their names as soon as the dialog is
        // constructed.
        TfmMoveTo dialog;
        qftest::VerifyControlsNamed(&dialog);
    }
};

QF_TEST_WIDGETS_MAIN(TestMoveTo)
#include "tst_MoveTo.moc"
