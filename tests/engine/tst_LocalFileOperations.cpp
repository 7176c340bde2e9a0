// File operations and undo on real files in a temporary folder tree, through
// the engine and the files on disk, checking the disk after every step.
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "support/TrashFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

// Reaches the engine's result list, which only a scan fills otherwise.
class TScanEngineTest {
public:
    static TFileList &Files(TScanEngine &AEngine) { return AEngine.FFiles; }
};

namespace {

using TProgressLog = qftest::TSignalRecorder<TOperationProgress>;

// A group of one original and three duplicates:
//   src/orig.jpg, src/sub/dup1.jpg, src/dup2.jpg, src/sub/deep/dup3.jpg
// each holding its own name as content. The files live in the one engine
// the files on disk ask for their scanner.
struct TTree {
    QTemporaryDir Dir;
    QString Src, Dest;
    std::vector<std::shared_ptr<TLocalFile>> Files;

    TTree()
    {
        Src = Dir.path() + QStringLiteral("/src");
        Dest = Dir.path() + QStringLiteral("/dest");
        const QStringList names = {"orig.jpg", "sub/dup1.jpg", "dup2.jpg", "sub/deep/dup3.jpg"};
        for (const QString &name : names) {
            const QString path = Src + QLatin1Char('/') + name;
            qftest::WriteFile(path, name.toUtf8());
            Files.push_back(std::make_shared<TLocalFile>(path));
        }
        for (size_t i = 1; i < Files.size(); ++i) {
            Files[i]->SetOriginal(Files[0]);
            Files[0]->GetSimilarImages().AddOrSetValue(Files[i], 90 + int(i));
            Files[i]->GetSimilarImages().AddOrSetValue(Files[0], 90 + int(i));
        }
        TFileList &list = TScanEngineTest::Files(ScanEngine());
        list.assign(Files.begin(), Files.end());
        Settings().KeepFolderStructure = false;
        Settings().RemoveEmptyFolders = false;
    }
    ~TTree()
    {
        ScanEngine().WaitForOperation(20000);
        for (const auto &f : Files)
            BreakFileLinks(f);
        TScanEngineTest::Files(ScanEngine()).clear();
        while (!ScanEngine().LastActionDescription().isEmpty()) {
            ScanEngine().UndoLastAction();
            ScanEngine().WaitForOperation(20000);
        }
    }
    static TScanSettings &Settings() { return ScanEngine().CurrentScanner().GetScannerSettings(); }
    void Check(std::initializer_list<int> AIndexes)
    {
        for (int i : AIndexes)
            Files[size_t(i)]->SetIsChecked(true);
    }
    // The content a file was created with, read from where it stands now.
    static QString Content(const QString &APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }
    QString At(const QString &ARelative) const { return Content(Dir.path() + QLatin1Char('/') + ARelative); }
    static bool Exists(const QString &APath) { return QFileInfo(APath).exists() || QFileInfo(APath).isSymLink(); }
    // A checksum of every file of the tree by path ("link" for a link).
    QMap<QString, QByteArray> Checksums() const
    {
        QMap<QString, QByteArray> sums;
        QDirIterator it(Dir.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sums.insert(path, QFileInfo(path).isSymLink()
                                  ? QByteArray("link")
                                  : QCryptographicHash::hash(qftest::ReadFile(path), QCryptographicHash::Sha256));
        }
        return sums;
    }
    // Adds a duplicate of the original at APath to the engine's results.
    std::shared_ptr<TLocalFile> AddDuplicate(const QString &APath)
    {
        qftest::WriteFile(APath, QFileInfo(APath).fileName().toUtf8());
        auto file = std::make_shared<TLocalFile>(APath);
        file->SetOriginal(Files[0]);
        Files[0]->GetSimilarImages().AddOrSetValue(file, 90);
        file->GetSimilarImages().AddOrSetValue(Files[0], 90);
        Files.push_back(file);
        TScanEngineTest::Files(ScanEngine()).push_back(file);
        return file;
    }
};

// Answers the Trash question as told, as soon as it is asked, and remembers
// what was asked; without an answer (-1) nobody listens to the question.
struct TTrashQuestion {
    QStringList Asked;
    QMetaObject::Connection Connection;
    explicit TTrashQuestion(int AAnswer)
    {
        TScanEngineEvents *events = &ScanEngine().Events();
        if (AAnswer >= 0)
            Connection = QObject::connect(
                events, &TScanEngineEvents::operationQuestion, events,
                [this, AAnswer](const TOperationQuestion &AQuestion) {
                    Asked << AQuestion.Text;
                    ScanEngine().AnswerOperationQuestion(AQuestion.Run, AAnswer == 1);
                },
                Qt::DirectConnection);
    }
    ~TTrashQuestion() { QObject::disconnect(Connection); }
};

bool Run(const std::function<void()> &AAction)
{
    AAction();
    return ScanEngine().WaitForOperation(20000);
}

TOperationProgress LastProgress(const TProgressLog &ALog)
{
    return ALog.Seen.empty() ? TOperationProgress{} : ALog.Seen.back().Value;
}

} // namespace

class TestLocalFileOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        ScanEngine().AddScanner(smStandard, [] { return std::make_shared<TScannerStandard>(); });
    }

    void moveFlatWithNameClashAndUndo()
    {
        TTree t;
        qftest::WriteFile(t.Dest + QStringLiteral("/dup2.jpg"), "already there");
        t.Check({1, 2});
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Dest); }));
        QCOMPARE(t.At("dest/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("dest/dup2 (1).jpg"), QStringLiteral("dup2.jpg"));
        QCOMPARE(t.At("dest/dup2.jpg"), QStringLiteral("already there"));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/sub/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/dup2.jpg")));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QCOMPARE(t.At("dest/dup2.jpg"), QStringLiteral("already there"));
        QCOMPARE(QDir(t.Dest).entryList(QDir::Files), QStringList({"dup2.jpg"}));
        QCOMPARE(t.Files[1]->GetFileName(), t.Src + QStringLiteral("/sub/dup1.jpg"));
    }

    void moveKeepingStructureRemovesEmptiedFolders()
    {
        TTree t;
        TTree::Settings().KeepFolderStructure = true;
        TTree::Settings().RemoveEmptyFolders = true;
        t.Check({1, 3});
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Dest); }));
        const QString below = t.Dest + t.Src; // the source path below the volume root
        QCOMPARE(TTree::Content(below + QStringLiteral("/sub/dup1.jpg")), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(TTree::Content(below + QStringLiteral("/sub/deep/dup3.jpg")), QStringLiteral("sub/deep/dup3.jpg"));
        // Both emptied folders went, the deeper one first; src still holds files.
        QVERIFY(!QFileInfo::exists(t.Src + QStringLiteral("/sub")));
        QVERIFY(QFileInfo::exists(t.Src + QStringLiteral("/orig.jpg")));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("src/sub/deep/dup3.jpg"), QStringLiteral("sub/deep/dup3.jpg"));
        QVERIFY(!TTree::Exists(below + QStringLiteral("/sub/dup1.jpg")));
    }

    void symlinkAndUndo()
    {
        TTree t;
        t.Check({0, 1}); // the original is never replaced
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([] { ScanEngine().LinkSelected(ltSymbolic); }));
        QCOMPARE(LastProgress(progress).TotalCount, 2);
        QCOMPARE(LastProgress(progress).ErrorCount, 1);
        const QString dup1 = t.Src + QStringLiteral("/sub/dup1.jpg");
        QVERIFY(QFileInfo(dup1).isSymLink());
        QCOMPARE(QFileInfo(dup1).symLinkTarget(), t.Src + QStringLiteral("/orig.jpg"));
        QVERIFY(!QFileInfo(t.Src + QStringLiteral("/orig.jpg")).isSymLink());
        QCOMPARE(ScanEngine().LastActionDescription(),
                 QStringLiteral("Replace 1 items with a symbolic link to the original"));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QVERIFY(!QFileInfo(dup1).isSymLink());
        QCOMPARE(TTree::Content(dup1), QStringLiteral("sub/dup1.jpg"));
        QVERIFY(!t.Files[1]->GetResolved());
    }

    void trashAndUndo()
    {
        TTree t;
        t.Check({1, 2});
        QVERIFY(Run([] { ScanEngine().DeleteSelected(false); }));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/sub/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/dup2.jpg")));
        QVERIFY(t.Files[1]->GetResolved());
        QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Move 2 items to Trash"));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QVERIFY(!t.Files[2]->GetResolved());
    }

    void permanentDeleteIsNotOnTheStack()
    {
        TTree t;
        // A move first, then a permanent deletion of the moved file.
        t.Check({1});
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Dest); }));
        t.Check({1, 2});
        QVERIFY(Run([] { ScanEngine().DeleteSelected(true); }));
        QVERIFY(!TTree::Exists(t.Dest + QStringLiteral("/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/dup2.jpg")));
        QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Move 1 items to a specified folder"));

        // Undoing the move must not bring the deleted file back as a copy of
        // its original, neither where it was moved to nor where it came from.
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(LastProgress(progress).ErrorCount, 1);
        QVERIFY(!TTree::Exists(t.Dest + QStringLiteral("/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/sub/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/dup2.jpg")));
        QCOMPARE(ScanEngine().LastActionDescription(), QString());
        QCOMPARE(t.At("src/orig.jpg"), QStringLiteral("orig.jpg"));
    }

    // The preview deletes one file itself and pushes it: its undo puts a
    // copy of the original in its place.
    void pushedPermanentDeleteIsUndone()
    {
        TTree t;
        QVERIFY(t.Files[2]->DeleteOrTrash(true));
        ScanEngine().PushUndo({t.Files[2]});
        QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Delete 1 items permanently"));
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("orig.jpg"));
    }

    void removalsLeaveTheDiskAlone()
    {
        TTree t;
        t.Check({1});
        QVERIFY(Run([] { ScanEngine().RemoveSelected(); }));
        QVERIFY(t.Files[1]->GetRemoved());
        t.Files[2]->SetResolved(true);
        QVERIFY(Run([] { ScanEngine().RemoveResolved(); }));
        QVERIFY(t.Files[2]->GetRemoved());
        for (const char *name : {"src/orig.jpg", "src/sub/dup1.jpg", "src/dup2.jpg", "src/sub/deep/dup3.jpg"})
            QVERIFY(!t.At(name).startsWith(QLatin1String("<missing>")));
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QVERIFY(!t.Files[2]->GetRemoved());
        QVERIFY(t.Files[1]->GetRemoved());
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QVERIFY(!t.Files[1]->GetRemoved());
    }

    void moveThenTrashUndoneTwice()
    {
        TTree t;
        t.Check({1, 2});
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Dest); }));
        t.Check({1, 3});
        QVERIFY(Run([] { ScanEngine().DeleteSelected(false); }));
        QVERIFY(!TTree::Exists(t.Dest + QStringLiteral("/dup1.jpg")));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/sub/deep/dup3.jpg")));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("dest/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("src/sub/deep/dup3.jpg"), QStringLiteral("sub/deep/dup3.jpg"));
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QVERIFY(QDir(t.Dest).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }

    // The Trash cannot take the files: the user is asked before anything is
    // touched. "No" (also when nobody can be asked) keeps every file as it
    // is; "Yes" deletes them, reports them as deleted permanently, and their
    // undo says that they cannot be restored and writes nothing.
    void unusableTrashAsksFirst_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("answer");
        for (const TOperation op : {opTrash, opSymLink}) {
            const char *name = op == opTrash ? "trash" : "link";
            QTest::addRow("%s, nobody to ask", name) << int(op) << -1;
            QTest::addRow("%s, no", name) << int(op) << 0;
            QTest::addRow("%s, yes", name) << int(op) << 1;
        }
    }

    void unusableTrashAsksFirst()
    {
        QFETCH(int, operation);
        QFETCH(int, answer);
        TTree t;
        qftest::TTrashBlocked blocked;
        TTrashQuestion question(answer);
        const auto before = t.Checksums();
        const qsizetype logStart = qftest::LogText().size();
        t.Check({1, 2});
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([&] {
            if (operation == opTrash)
                ScanEngine().DeleteSelected(false);
            else
                ScanEngine().LinkSelected(ltSymbolic);
        }));
        if (answer >= 0)
            QCOMPARE(question.Asked,
                     QStringList{QStringLiteral("The Trash is not available for 2 files. Delete them permanently?")});
        const TOperationProgress done = LastProgress(progress);
        QCOMPARE(done.TotalCount, 2);
        QCOMPARE(done.ErrorCount, 0);
        const QString dup1 = t.Files[1]->GetFileName(), dup2 = t.Files[2]->GetFileName();
        const QString log = qftest::LogText().mid(logStart);

        if (answer != 1) {
            QCOMPARE(t.Checksums(), before);
            QCOMPARE(done.KeptCount, 2);
            QCOMPARE(done.SkippedCount, 0);
            QCOMPARE(done.DeletedCount, 0);
            QVERIFY(log.contains("File kept (the Trash is not available): " + dup1));
            QVERIFY(log.contains("File kept (the Trash is not available): " + dup2));
            QCOMPARE(ScanEngine().LastActionDescription(), QString());
            return;
        }

        QCOMPARE(done.DeletedCount, 2);
        QCOMPARE(done.KeptCount, 0);
        QCOMPARE(t.At("src/orig.jpg"), QStringLiteral("orig.jpg"));
        if (operation == opTrash) {
            QVERIFY(!TTree::Exists(dup1) && !TTree::Exists(dup2));
            QVERIFY(log.contains("Delete \"" + dup1 + "\" permanently: successful (the Trash is not available)"));
            QVERIFY(!log.contains("Move \"" + dup1 + "\" to the Recycle Bin: successful"));
        } else {
            QVERIFY(QFileInfo(dup1).isSymLink() && QFileInfo(dup2).isSymLink());
            QVERIFY(log.contains("(the replaced file was deleted permanently, the Trash is not available)"));
        }

        // Files gone for good are not offered for undo: there is nothing an
        // undo could bring back, and nothing is written in their place.
        QCOMPARE(ScanEngine().LastActionDescription(), QString());
        const auto after = t.Checksums();
        QCOMPARE(ScanEngine().UndoLastAction().Refusal, TStartRefusal::srNothingToDo);
        QVERIFY(ScanEngine().WaitForOperation(20000));
        QCOMPARE(t.Checksums(), after);
        // Each file still knows what happened to it, and refuses to undo it.
        for (size_t i : {size_t(1), size_t(2)}) {
            QVERIFY(!t.Files[i]->UndoLastOperation());
            QCOMPARE(t.Checksums(), after);
        }
    }

    // A run waiting for its answer has touched nothing and holds the slot: a
    // scan and another run are refused, an answer naming another run changes
    // nothing, and shutting down drops the run untouched and frees the slot;
    // an answer after that is too late.
    void waitingRunHoldsTheSlot()
    {
        TTree t;
        qftest::TTrashBlocked blocked;
        std::vector<TOperationQuestion> asked;
        TScanEngineEvents *events = &ScanEngine().Events();
        const QMetaObject::Connection listening = QObject::connect(
            events, &TScanEngineEvents::operationQuestion, events,
            [&](const TOperationQuestion &AQuestion) { asked.push_back(AQuestion); }, Qt::DirectConnection);
        const auto disconnect = qScopeGuard([&] { QObject::disconnect(listening); });
        const auto before = t.Checksums();
        t.Check({1, 2});
        TProgressLog progress(events, &TScanEngineEvents::operationProgress);
        QVERIFY(Run([] { ScanEngine().DeleteSelected(false); }));
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].Files, 2);
        QVERIFY(ScanEngine().IsOperationRunning());
        QCOMPARE(ScanEngine().Start().Refusal, TStartRefusal::srOperationRunning);
        QCOMPARE(ScanEngine().DeleteSelected(false).Refusal, TStartRefusal::srOperationRunning);
        QCOMPARE(ScanEngine().UndoLastAction().Refusal, TStartRefusal::srOperationRunning);

        ScanEngine().AnswerOperationQuestion(asked[0].Run + 1, true);
        QVERIFY(ScanEngine().WaitForOperation(20000));
        QVERIFY(ScanEngine().IsOperationRunning());
        QCOMPARE(t.Checksums(), before);
        QCOMPARE(progress.Count(), 1); // prepared, nothing more

        QVERIFY(ScanEngine().Shutdown(20000));
        QVERIFY(!ScanEngine().IsOperationRunning());
        QCOMPARE(t.Checksums(), before);
        QCOMPARE(progress.Count(), 2);
        QCOMPARE(LastProgress(progress).Status, osDone);
        QCOMPARE(LastProgress(progress).TotalCount, 0);

        ScanEngine().AnswerOperationQuestion(asked[0].Run, true);
        QVERIFY(ScanEngine().WaitForOperation(20000));
        QCOMPARE(t.Checksums(), before);
        QCOMPARE(progress.Count(), 2);
        QCOMPARE(asked.size(), size_t(1));
    }

    // A file that vanished before the run is not deleted by it: it is
    // skipped as not found, counted as such, and leaves no undo record -
    // undoing the run never puts another file's copy under its name.
    void vanishedFileIsSkippedNotDeleted_data()
    {
        QTest::addColumn<bool>("permanently");
        QTest::newRow("Trash") << false;
        QTest::newRow("permanently") << true;
    }
    void vanishedFileIsSkippedNotDeleted()
    {
        QFETCH(bool, permanently);
        TTree t;
        t.Check({1, 2});
        const QString gone = t.Files[1]->GetFileName(), kept = t.Files[2]->GetFileName();
        QVERIFY(QFile::remove(gone));
        const qsizetype logStart = qftest::LogText().size();
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([&] { ScanEngine().DeleteSelected(permanently); }));
        const TOperationProgress done = LastProgress(progress);
        QCOMPARE(done.TotalCount, 2);
        QCOMPARE(done.ErrorCount, 0);
        QCOMPARE(done.MissingCount, 1);
        const QString log = qftest::LogText().mid(logStart);
        QVERIFY2(log.contains("File skipped (not found): " + gone), qPrintable(log));
        QVERIFY(!log.contains(gone + "\" to the Recycle Bin: successful"));
        QVERIFY(!log.contains(gone + "\" permanently: successful"));
        QVERIFY(t.Files[1]->GetUndoList().isEmpty());
        QVERIFY(!t.Files[1]->GetResolved());
        QVERIFY(!TTree::Exists(kept));
        if (!permanently) {
            QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Move 1 items to Trash"));
            QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
            QCOMPARE(LastProgress(progress).ErrorCount, 0);
            QCOMPARE(TTree::Content(kept), QStringLiteral("dup2.jpg"));
        }
        // Nothing stands under the vanished name: no copy of another file.
        QVERIFY(!TTree::Exists(gone));
        // The file itself refuses too, without a record.
        QVERIFY(!t.Files[1]->DeleteOrTrash(permanently));
        QVERIFY(t.Files[1]->GetUndoList().isEmpty());
    }

    // The Trash of a file is its volume's: a file on another volume goes to
    // that volume's Trash folder, and only where that cannot be used is the
    // user asked, for those files alone.
    void trashIsCheckedPerVolume()
    {
        TTree t;
        qftest::TSmallFileSystem volume(t.Dir.path() + QStringLiteral("/volume"));
        QF_SKIP_WITHOUT(volume);
        const QString volumeTrash = volume.Path(QStringLiteral(".Trash-") + QString::number(::getuid()));
        auto onVolume = t.AddDuplicate(volume.Path(QStringLiteral("dupv.jpg")));
        TTrashQuestion question(0);
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);

        t.Check({2, 4});
        QVERIFY(Run([] { ScanEngine().DeleteSelected(false); }));
        QVERIFY(question.Asked.isEmpty());
        QCOMPARE(LastProgress(progress).ErrorCount, 0);
        QCOMPARE(TTree::Content(volumeTrash + QStringLiteral("/files/dupv.jpg")), QStringLiteral("dupv.jpg"));
        QCOMPARE(TTree::Content(qftest::TrashFolder() + QStringLiteral("/files/dup2.jpg")), QStringLiteral("dup2.jpg"));
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(TTree::Content(onVolume->GetFileName()), QStringLiteral("dupv.jpg"));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));

        // The volume's Trash cannot be made; the home Trash is on another
        // volume, where a file cannot be renamed to.
        QVERIFY(QDir(volumeTrash).removeRecursively());
        qftest::WriteFile(volumeTrash, "not a folder");
        t.Check({2, 4});
        QVERIFY(Run([] { ScanEngine().DeleteSelected(false); }));
        QCOMPARE(question.Asked,
                 QStringList{QStringLiteral("The Trash is not available for 1 files. Delete them permanently?")});
        QCOMPARE(LastProgress(progress).KeptCount, 1);
        QCOMPARE(TTree::Content(onVolume->GetFileName()), QStringLiteral("dupv.jpg"));
        QVERIFY(!TTree::Exists(t.Src + QStringLiteral("/dup2.jpg")));
        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
    }

    // A file already in the destination folder is not moved onto itself
    // (which used to rename it to "name (1)"): it is skipped, not failed.
    void moveIntoItsOwnFolderIsSkipped()
    {
        TTree t;
        t.Check({1, 2});
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Src); }));
        const TOperationProgress done = LastProgress(progress);
        QCOMPARE(done.TotalCount, 2);
        QCOMPARE(done.SkippedCount, 1);
        QCOMPARE(done.ErrorCount, 0);
        QCOMPARE(QDir(t.Src).entryList(QDir::Files), QStringList({"dup1.jpg", "dup2.jpg", "orig.jpg"}));
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QCOMPARE(t.At("src/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QVERIFY(qftest::LogText().contains("File skipped (already in the destination folder): " + t.Src +
                                           QStringLiteral("/dup2.jpg")));
        QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Move 1 items to a specified folder"));
    }

    // A move to a volume without room: the files stay where they were, and
    // the run counts them as failed for a full destination, so the window
    // can say so; a failure of another kind is not counted as such.
    void fullDestinationIsCounted()
    {
        TTree t;
        qftest::TSmallFileSystem volume(t.Dir.path() + QStringLiteral("/full"), 64);
        QF_SKIP_WITHOUT(volume);
        volume.Fill();
        t.Check({1, 2, 3});
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([&] { ScanEngine().MoveSelected(volume.Path(QStringLiteral("dups"))); }));
        TOperationProgress done = LastProgress(progress);
        QCOMPARE(done.ErrorCount, 3);
        QCOMPARE(done.NoSpaceCount, 3);
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QVERIFY(volume.Entries(QStringLiteral("dups")).isEmpty());

        // Room again, but a regular file stands where the folder would go.
        volume.Unfill();
        QVERIFY(QDir(volume.Path(QStringLiteral("dups"))).removeRecursively());
        qftest::WriteFile(volume.Path(QStringLiteral("dups")), "a file, not a folder");
        QVERIFY(Run([&] { ScanEngine().MoveSelected(volume.Path(QStringLiteral("dups"))); }));
        done = LastProgress(progress);
        QCOMPARE(done.ErrorCount, 3);
        QCOMPARE(done.NoSpaceCount, 0);
    }

    // With the folder structure kept, one file's target folder cannot be
    // made (a regular file stands in its path): that file stays where it
    // was, the other moves, and the undo brings the other back.
    void failureHalfwayLosesNothing()
    {
        TTree t;
        TTree::Settings().KeepFolderStructure = true;
        qftest::WriteFile(t.Dest + t.Src + QStringLiteral("/sub"), "a file, not a folder");
        t.Check({1, 2});
        TProgressLog progress(&ScanEngine().Events(), &TScanEngineEvents::operationProgress);
        QVERIFY(Run([&] { ScanEngine().MoveSelected(t.Dest); }));
        QCOMPARE(LastProgress(progress).TotalCount, 2);
        QCOMPARE(LastProgress(progress).ErrorCount, 1);
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
        QCOMPARE(TTree::Content(t.Dest + t.Src + QStringLiteral("/dup2.jpg")), QStringLiteral("dup2.jpg"));
        QCOMPARE(ScanEngine().LastActionDescription(), QStringLiteral("Move 1 items to a specified folder"));

        QVERIFY(Run([] { ScanEngine().UndoLastAction(); }));
        QCOMPARE(LastProgress(progress).ErrorCount, 0);
        QCOMPARE(t.At("src/dup2.jpg"), QStringLiteral("dup2.jpg"));
        QCOMPARE(t.At("src/sub/dup1.jpg"), QStringLiteral("sub/dup1.jpg"));
    }
};

QF_TEST_GUILESS_MAIN(TestLocalFileOperations)
#include "tst_LocalFileOperations.moc"
