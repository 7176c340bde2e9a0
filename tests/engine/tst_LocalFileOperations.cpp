// File operations and undo on real files in a temporary folder tree, through
// the engine and the files on disk, checking the disk after every step.
#include "engine/scanners/uScanners.Standard.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Reaches the engine's result list, which only a scan fills otherwise.
class TScanEngineTest {
public:
    static TFileList &Files(TScanEngine &AEngine) { return AEngine.FFiles; }
};

namespace {

template <class M>
using TCounter = qftest::TMessageRecorder<M>;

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
};

bool Run(const std::function<void()> &AAction)
{
    AAction();
    return ScanEngine().WaitForOperation(20000);
}

TOperationProgress LastProgress(const TCounter<TOperationProgressMessage> &ALog)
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
        TCounter<TOperationProgressMessage> progress;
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
        TCounter<TOperationProgressMessage> progress;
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

    // With the folder structure kept, one file's target folder cannot be
    // made (a regular file stands in its path): that file stays where it
    // was, the other moves, and the undo brings the other back.
    void failureHalfwayLosesNothing()
    {
        TTree t;
        TTree::Settings().KeepFolderStructure = true;
        qftest::WriteFile(t.Dest + t.Src + QStringLiteral("/sub"), "a file, not a folder");
        t.Check({1, 2});
        TCounter<TOperationProgressMessage> progress;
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
