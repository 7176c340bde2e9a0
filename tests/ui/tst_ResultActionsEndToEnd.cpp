// The result actions end to end, as a user drives them: a real scan of
// generated photos in a temporary folder, then through the main window:
// select the duplicates by rule, move them to the Trash, undo, move them to
// a folder, undo, delete them permanently. After every step the content of
// every file in the photo folder, the move target and the Trash is checked:
// only what was asked for moved or went, and nothing else changed.
#include "MainFormFixture.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.PlatformUtils.Linux.h"
#include "support/DeadlockGuard.h"
#include "support/DialogDriver.h"
#include "support/PhotoFixture.h"
#include "support/Screenshot.h"
#include "support/TrashFixture.h"
#include "ui/uApplication.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace mainformfixture;
using LinuxPlatform::HomeTrashFolder;
using qftest::TDialogAnswer;
using qftest::TDialogDriver;

namespace {

// Path (relative to its root) to the SHA-256 of the content, for every
// regular file below ARoot.
using TTree = QMap<QString, QByteArray>;

TTree Snapshot(const QString &ARoot)
{
    TTree tree;
    QDirIterator it(ARoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        tree.insert(QDir(ARoot).relativeFilePath(path), hash.result());
    }
    return tree;
}

// The contents, whatever their names.
QList<QByteArray> Contents(const TTree &ATree)
{
    QList<QByteArray> contents = ATree.values();
    std::sort(contents.begin(), contents.end());
    return contents;
}

TTree Without(TTree ATree, const QStringList &APaths)
{
    for (const QString &p : APaths)
        ATree.remove(p);
    return ATree;
}

TTree Only(const TTree &ATree, const QStringList &APaths)
{
    TTree part;
    for (const QString &p : APaths)
        part.insert(p, ATree.value(p));
    return part;
}

template <class W>
W *Child(QDialog *ADialog, const char *AName)
{
    return ADialog->findChild<W *>(QString::fromLatin1(AName));
}

} // namespace

class TResultActionsEndToEndTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TfmMain> FWindow;
    QString FRoot, FPhotos, FTarget, FTrashFiles;
    TTree FInitial;
    QStringList FDuplicates; // relative to FPhotos

    void Deliver() { mainformfixture::Deliver(); }

    // The photo folder, the move target and the Trash as they must be.
    void VerifyFiles(const TTree &APhotos, const QList<QByteArray> &ATarget, const QList<QByteArray> &ATrash,
                     const char *AStep)
    {
        const TTree photos = Snapshot(FPhotos);
        QVERIFY2(photos == APhotos, AStep);
        QVERIFY2(Contents(Snapshot(FTarget)) == ATarget, AStep);
        QVERIFY2(Contents(Snapshot(FTrashFiles)) == ATrash, AStep);
    }

    void SelectDuplicates()
    {
        Child<QAction>(*FWindow, "miSelectDuplicates")->trigger();
        Deliver();
        QStringList checked;
        for (const IFilePtr &f : ScanEngine().Files())
            if (f->GetIsChecked())
                checked << QDir(FPhotos).relativeFilePath(f->GetFileName());
        checked.sort();
        QCOMPARE(checked, FDuplicates);
    }

private Q_SLOTS:
    void initTestCase()
    {
        FRoot = qftest::HomeDir() + QStringLiteral("/e2e");
        FPhotos = FRoot + QStringLiteral("/photos");
        FTarget = FRoot + QStringLiteral("/moved");
        FTrashFiles = HomeTrashFolder() + QStringLiteral("/files");
        QVERIFY(QDir().mkpath(FTarget));
        const QSize size(640, 480);
        const QString a = qftest::SavePhoto(qftest::GeneratedPhoto(size, 101), FPhotos + QStringLiteral("/a.jpg"));
        qftest::Recompressed(a, FPhotos + QStringLiteral("/sub/a copy.jpg"), 70);
        qftest::SavePhoto(QImage(a).scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                          FPhotos + QStringLiteral("/a_small.jpg"));
        const QString b = qftest::SavePhoto(qftest::GeneratedPhoto(size, 202), FPhotos + QStringLiteral("/b.jpg"));
        qftest::Recompressed(b, FPhotos + QStringLiteral("/sub/deep/b.jpg"), 60);
        qftest::SavePhoto(qftest::GeneratedPhoto(size, 303), FPhotos + QStringLiteral("/c.jpg"));
        qftest::SavePhoto(qftest::GeneratedPhoto(size, 404), FPhotos + QStringLiteral("/sub/d.png"));
        FInitial = Snapshot(FPhotos);
        QCOMPARE(FInitial.size(), 7);

        StartEngineOnce();
        InstallAppDialogEnvironment();
        AppSettings().SetSuccessfulCompletionPopup(false);
        AppSettings().SetSafeSelection(true);
        AppSettings().SetCumulativeSelection(false);
        ScanEngine().SetScanMode(smStandard);
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        settings.IncludeList.Clear();
        settings.IncludeList.Add(FPhotos);
        settings.KeepFolderStructure = true;

        FWindow = NewWindow();
        FWindow->StartScan();
        QVERIFY(ScanEngine().WaitForScan(qftest::ScaledMs(120000)));
        QTRY_VERIFY_WITH_TIMEOUT(Child<QPushButton>(*FWindow, "btnGoFixThem")->isVisible(), qftest::ScaledMs(10000));
        FWindow->btnGoFixThemClick();
        FWindow->SetCurrentView(cvGrid);
        Deliver();
        QCOMPARE(FWindow->CurrentStep(), 3);

        // Whichever file of a group the engine takes as its original, the
        // other ones are its duplicates.
        for (const IFilePtr &f : ScanEngine().Files())
            if (f->GetOriginal())
                FDuplicates << QDir(FPhotos).relativeFilePath(f->GetFileName());
        FDuplicates.sort();
        QCOMPARE(FDuplicates.size(), 3);

        QCOMPARE(ScanEngine().Files().size(), size_t(5));
        QVERIFY(Snapshot(FTrashFiles).isEmpty());
    }

    void cleanupTestCase()
    {
        FWindow.reset();
        ScanEngine().SetResults({}, {});
    }

    // The steps build on each other, in this order.
    void trashThenUndo()
    {
        const qftest::TDeadlockGuard guard("trash and undo", 120000);
        SelectDuplicates();
        RunWindowCommand(*FWindow, [this] { FWindow->btnDeleteClick(); },
                   {{0, false, [](QDialog *d) {
                         Child<QRadioButton>(d, "rbRecycle")->click();
                         Child<QPushButton>(d, "btnYes")->click();
                     }}});
        VerifyFiles(Without(FInitial, FDuplicates), {}, Contents(Only(FInitial, FDuplicates)), "moved to the Trash");
        QVERIFY(Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());

        RunWindowCommand(*FWindow, [this] { FWindow->btnUndoClick(); }, {{1}});
        VerifyFiles(FInitial, {}, {}, "Trash undone");
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
    }

    // With no usable Trash the window asks before anything goes for good;
    // "No", the default, keeps every file. ("Yes" is the engine's own test.)
    void trashUnavailableKeepsFilesOnNo()
    {
        const qftest::TDeadlockGuard guard("Trash not available", 120000);
        qftest::TTrashBlocked blocked;
        SelectDuplicates();
        TDialogDriver driver({{0, false,
                               [](QDialog *d) {
                                   Child<QRadioButton>(d, "rbRecycle")->click();
                                   Child<QPushButton>(d, "btnYes")->click();
                               }},
                              {0, false, [](QDialog *d) {
                                   // Looked at as the user meets it: the question over the window.
                                   qftest::SaveWidgetShot(d, QStringLiteral("actions-trash-unavailable"));
                                   qobject_cast<TAppDialog *>(d)->Buttons().value(1)->click();
                               }},
                              {1}});
        FWindow->btnDeleteClick();
        Deliver();
        QVERIFY(ScanEngine().WaitForOperation(qftest::ScaledMs(30000)));
        QTRY_VERIFY_WITH_TIMEOUT(FWindow->ResultActionsAllowed(), qftest::ScaledMs(10000));
        Deliver();
        const QString texts = driver.Texts.join(QStringLiteral(" | "));
        QVERIFY2(driver.Count() == 3, qPrintable(texts));
        QVERIFY2(driver.Texts.at(1).contains(QStringLiteral("The Trash is not available for 3 files. Delete them "
                                                            "permanently?")),
                 qPrintable(texts));
        // The run changed nothing, and says so rather than report a success.
        QVERIFY2(driver.Texts.at(2).contains(QStringLiteral("3 files were kept: the Trash is not available for them.")),
                 qPrintable(texts));
        QCOMPARE(driver.Buttons.at(1), QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(driver.Defaults.at(1), 2);
        VerifyFiles(FInitial, {}, {}, "the Trash not available, answered No");
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
    }

    void moveThenUndo()
    {
        const qftest::TDeadlockGuard guard("move and undo", 120000);
        SelectDuplicates();
        const QString target = FTarget;
        RunWindowCommand(*FWindow, [this] { FWindow->btnMoveClick(); },
                   {{0, false, [target](QDialog *d) {
                         Child<QLineEdit>(d, "edMoveDups")->setText(target);
                         Child<QPushButton>(d, "btnContinue")->click();
                     }}});
        VerifyFiles(Without(FInitial, FDuplicates), Contents(Only(FInitial, FDuplicates)), {}, "moved to a folder");

        RunWindowCommand(*FWindow, [this] { FWindow->btnUndoClick(); }, {{1}});
        VerifyFiles(FInitial, {}, {}, "move undone");
    }

    void deletePermanently()
    {
        const qftest::TDeadlockGuard guard("permanent deletion", 120000);
        SelectDuplicates();
        RunWindowCommand(*FWindow, [this] { FWindow->FormKeyDown(Qt::Key_Delete, Qt::NoModifier); },
                   {{0, false, [](QDialog *d) {
                         Child<QRadioButton>(d, "rbDelete")->click();
                         Child<QPushButton>(d, "btnYes")->click();
                     }}});
        VerifyFiles(Without(FInitial, FDuplicates), {}, {}, "deleted permanently");
        // A permanent deletion is not offered for undo.
        QVERIFY(!Child<QToolButton>(*FWindow, "btnUndo")->isEnabled());
        {
            TDialogDriver driver;
            FWindow->btnUndoClick();
            Deliver();
            QCOMPARE(driver.Count(), 0);
        }
        VerifyFiles(Without(FInitial, FDuplicates), {}, {}, "after the refused undo");
    }
};

QF_TEST_WIDGETS_MAIN(TResultActionsEndToEndTest)
#include "tst_ResultActionsEndToEnd.moc"
