// File operations on the checked results and their undo, driven through the
// engine with file objects that record what is done to them.
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppLog.h"
#include "support/FakeScanner.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>

#include <atomic>
#include <set>

// Reaches the engine's result list, which only a scan fills otherwise.
class TScanEngineTest {
public:
    // Returns a reference to the engine's own list, so a push_back through it changes the list
    // that the next run walks.
    static TFileList &Files(TScanEngine &AEngine) { return AEngine.FFiles; }
    // Sets the flag alone and starts no scan. A test that sets it must clear it again before it
    // expects the engine to accept a request.
    static void SetScanRunning(TScanEngine &AEngine, bool AValue) { AEngine.FScanRunning = AValue; }
};

namespace {

// A file whose operations keep undo records the way a file on disk does,
// without touching the disk; every undo is written down.
class TOpFile : public TImageFile {
public:
    using TImageFile::TImageFile;

    // Begin reads this before an operation changes anything, so a failed file keeps its name and
    // flags and gets no undo record. UndoLastOperation does not go through Begin, so neither this
    // nor the delay or the gate affects an undo.
    bool Fail = false;            // the next operations fail
    int DelayMs = 0;              // each operation takes this long
    // Null means no waiting. Each operation takes one permit and does not give it back, so a test
    // must release one for every operation it wants to let through this file.
    QSemaphore *Gate = nullptr;   // each operation waits for a permit
    // Atomic because the run's thread sets it while the test's thread polls it. It is not set back
    // to false, so it tells only that the first wait has been reached.
    std::atomic<bool> AtGate{false}; // an operation waits for its permit
    // Points at a list owned by the test's fixture; with null, undos are not written down. A run
    // appends to it, so tests read it after Wait has returned.
    QStringList *Journal = nullptr;

    // With AKeep the whole old path is appended to the folder, otherwise just the name:
    // "/p/f1.jpg" moved to "/dest" becomes "/dest/p/f1.jpg" or "/dest/f1.jpg".
    bool MoveToFolder(const QString &AFolder, bool AKeep) override
    {
        if (!Begin())
            return false;
        const QString target = AFolder + (AKeep ? GetFileName() : QStringLiteral("/") + GetName());
        // The record has to be made before SetFileName, because it takes the old path from
        // GetFileName and the undo restores exactly that.
        FUndoList.push(TUndoInformation{opMove, GetFileName(), target});
        SetFileName(target);
        // A moved file drops out of the selection, so a test that wants a second operation on it
        // must check it again. Links and deletions mark the file resolved instead and leave its
        // check alone.
        SetIsChecked(false);
        return true;
    }
    // Every type other than ltSymbolic is recorded as a hard link, so telling valid link types
    // from unknown ones has to happen in the engine before this is called. The trash path is just
    // text for the record; nothing is put there.
    bool ReplaceWithLink(TLinkType AType, TTrashFallback = tfKeepFile) override
    {
        if (!Begin())
            return false;
        FUndoList.push(TUndoInformation{AType == ltSymbolic ? opSymLink : opHardLink, GetFileName(),
                                        QStringLiteral("/trash/") + GetName()});
        SetResolved(true);
        return true;
    }
    // A permanent deletion leaves a record on the file too, just like a move to the Trash. Whether
    // it can be undone is therefore decided by the engine's undo entries and not by this list.
    bool DeleteOrTrash(bool APermanently, TTrashFallback = tfKeepFile) override
    {
        if (!Begin())
            return false;
        FUndoList.push(TUndoInformation{APermanently ? opDelete : opTrash, GetFileName(),
                                        QStringLiteral("/trash/") + GetName()});
        SetResolved(true);
        return true;
    }
    // Takes back the newest record only, so a file that was moved and then trashed needs two calls
    // to return to its first state. With no record it returns false and writes nothing to the
    // journal.
    bool UndoLastOperation() override
    {
        if (FUndoList.isEmpty())
            return false;
        const TUndoInformation record = FUndoList.pop();
        // The journal holds the operation as its enum number followed by the file's name, for
        // example "undo 0 f1.jpg" for a move that was taken back.
        if (Journal)
            Journal->append(QStringLiteral("undo %1 %2").arg(int(record.Operation)).arg(GetName()));
        // A move is reversed by restoring the old path, the other operations by clearing the
        // resolved flag. The check that the move removed is not put back.
        if (record.Operation == opMove)
            SetFileName(record.SourcePath);
        else
            SetResolved(false);
        return true;
    }

private:
    // Common entry of the three operations, called before they touch any state. It waits first,
    // then delays, then reports failure, so false means the file is exactly as it was.
    bool Begin()
    {
        if (Gate) {
            // Set before acquire, since nothing after it runs until a permit arrives. A test that
            // sees true while holding back the permit knows that the operation has started but has
            // not changed the file yet.
            AtGate = true;
            Gate->acquire();
        }
        if (DelayMs)
            QThread::msleep(DelayMs);
        return !Fail;
    }
};
using TOpFilePtr = std::shared_ptr<TOpFile>;

// Stands in for the folder side of a scanner: the test lists which folders count as empty, and
// each deletion is written down in the order it was asked for.
class TFolderScanner : public TFakeScanner {
public:
    std::set<QString> EmptyFolders;
    QStringList Deleted;
    // The path must match the set's text exactly, so entries need the trailing slash the engine
    // passes: "/p/a/" is found where "/p/a" would not be.
    bool IsFolderEmpty(const QString &APath) override { return EmptyFolders.count(APath) != 0; }
    // Deleting does not change EmptyFolders. A parent counts as empty only if the test listed it,
    // whether or not its subfolder has been deleted before.
    bool DeleteFolder(const QString &APath) override
    {
        Deleted << APath;
        return true;
    }
};

using TProgressLog = qftest::TSignalRecorder<TOperationProgress>;
using TUndoLog = qftest::TSignalRecorder<bool>;

// Owns everything one test needs and is built anew in each test, so no undo entry or check carries
// over. Files hold a plain pointer to Journal and must not be used after the fixture is gone.
struct TFixture {
    TScanEngine Engine;
    std::shared_ptr<TFolderScanner> Scanner = std::make_shared<TFolderScanner>();
    std::vector<TOpFilePtr> Files;
    QStringList Journal;

    TFixture()
    {
        auto scanner = Scanner;
        // The factory returns the same scanner on every call instead of a new one. That is why
        // settings changed through Scanner in a test reach the engine, and why the deletions it
        // asks for can be read back there.
        Engine.AddScanner(smStandard, [scanner] { return scanner; });
        Scanner->SetScannerDefaults();
    }
    // Files "/p/f0.jpg" ... in the result list; the first is the original.
    void Add(int ACount, const QString &AFolder = QStringLiteral("/p"))
    {
        for (int i = 0; i < ACount; ++i) {
            // The number is the count of files so far and not the loop index, so names stay unique
            // over several calls: Add(1) followed by Add(1, "/p/a") gives "/p/f0.jpg" and
            // "/p/a/f1.jpg".
            auto file = std::make_shared<TOpFile>(QStringLiteral("%1/f%2.jpg").arg(AFolder).arg(Files.size()));
            file->Journal = &Journal;
            Files.push_back(file);
            // Both lists share the same object at the same index, so a check or gate set through
            // Files is what the engine's run meets.
            TScanEngineTest::Files(Engine).push_back(file);
        }
    }
    // Adds checks and clears none, so files checked earlier stay in the selection. The indexes are
    // not range checked and must be below the size of Files.
    void Check(std::initializer_list<int> AIndexes)
    {
        for (int i : AIndexes)
            Files[size_t(i)]->SetIsChecked(true);
    }
    // Also returns true when no run was started. A true result alone does not show that a request
    // was accepted; tests look at the signals or the files for that.
    bool Wait() { return Engine.WaitForOperation(20000); }
};

// Needs at least one recorded message, since back() on an empty list is undefined. It is used
// after runs that have at least announced themselves.
TOperationProgress Last(const TProgressLog &ALog) { return ALog.Seen.back().Value; }

// Commits first so that lines still held in memory are in the file before it is read. If the file
// cannot be opened the result is empty, and the contains checks of the callers fail.
QString LogText()
{
    AppLog().Commit();
    QFile file(AppLog().LogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decode(QStringDecoder::Utf16LE);
    return decode(file.readAll());
}

} // namespace

// The tests share one pattern: fill the fixture, attach recorders, make a request, Wait, then
// compare. The run changes names, flags and the journal on another thread, so these are compared
// after Wait unless a gate holds the run still.
class TestFileOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test. The log has to be started here because
    // several tests read it back through LogText.
    void initTestCase()
    {
        qftest::StartTestLog();
    }

    void moveAndUndo()
    {
        TFixture t;
        t.Add(3);
        t.Check({1, 2});
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        TUndoLog undo(&t.Engine.Events(), &TScanEngineEvents::undoAvailableChanged);
        // The run waits at its first file until it has been seen running.
        QSemaphore gate;
        // Without the gate two fake moves could be over before IsOperationRunning is asked.
        // Holding f1 makes the answer certain, and the one permit released later is all the run
        // needs.
        t.Files[1]->Gate = &gate;
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Engine.IsOperationRunning());
        gate.release();
        QVERIFY(t.Wait());
        QVERIFY(!t.Engine.IsOperationRunning());

        QCOMPARE(progress.Count(), 2); // fast: no intermediate messages
        QCOMPARE(progress.Seen[0].Value.Status, osPrepare);
        const TOperationProgress done = Last(progress);
        QCOMPARE(done.Status, osDone);
        QCOMPARE(done.IsUndo, false);
        QCOMPARE(done.Operation, opMove);
        QCOMPARE(done.TotalCount, 2);
        QCOMPARE(done.ErrorCount, 0);
        QCOMPARE(done.Progress, 100.0f);
        QCOMPARE(t.Files[0]->GetFileName(), QStringLiteral("/p/f0.jpg"));
        QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/dest/f1.jpg"));
        // One signal for the whole run: the two moved files form a single undo entry, which is
        // also why one UndoLastAction brings both back.
        QCOMPARE(undo.Count(), 1);
        QCOMPARE(undo.Seen[0].Value, true);
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to a specified folder"));
        // The logged path is the new one, so the line is written after the file has taken its new
        // name.
        QVERIFY(LogText().contains(QStringLiteral("Move \"/dest/f2.jpg\" to a specified folder: successful")));

        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/p/f1.jpg"));
        QCOMPARE(t.Files[2]->GetFileName(), QStringLiteral("/p/f2.jpg"));
        // 0 is the number of opMove. Within one entry the files are undone in list order, f1
        // before f2, not backwards.
        QCOMPARE(t.Journal, QStringList({"undo 0 f1.jpg", "undo 0 f2.jpg"}));
        const TOperationProgress undone = Last(progress);
        QCOMPARE(undone.IsUndo, true);
        QCOMPARE(undone.Operation, opMove);
        QCOMPARE(undone.TotalCount, 2);
        // False says that the last entry has been taken off the stack; the empty description that
        // follows agrees with it.
        QCOMPARE(undo.Seen.back().Value, false);
        QCOMPARE(t.Engine.LastActionDescription(), QString());
    }

    // f2 takes part in both runs and so carries two records, the move below and the trashing on
    // top. This shows that each undo takes back the matching one.
    void twoOperationsUndoneInReverse()
    {
        TFixture t;
        t.Add(4);
        t.Check({1, 2});
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        t.Check({2, 3}); // f2 was unchecked by its move
        t.Engine.DeleteSelected(false);
        QVERIFY(t.Wait());
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to Trash"));

        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        // 4 is the number of opTrash. f1 is missing because it was only in the older entry, which
        // this undo does not touch.
        QCOMPARE(t.Journal, QStringList({"undo 4 f2.jpg", "undo 4 f3.jpg"}));
        QVERIFY(!t.Files[2]->GetResolved());
        QCOMPARE(t.Files[2]->GetFileName(), QStringLiteral("/dest/f2.jpg"));
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to a specified folder"));

        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        // Skips the two trash undos already compared, leaving just what the second undo wrote.
        QCOMPARE(t.Journal.mid(2), QStringList({"undo 0 f1.jpg", "undo 0 f2.jpg"}));
        QCOMPARE(t.Files[2]->GetFileName(), QStringLiteral("/p/f2.jpg"));
        QCOMPARE(t.Files[3]->GetFileName(), QStringLiteral("/p/f3.jpg"));
        for (const auto &f : t.Files)
            QVERIFY(f->GetUndoList().isEmpty());
    }

    // A permanent deletion has no undo entry; undoing an earlier entry must
    // not take the deletion's record off the file instead of its own.
    void permanentDeletionIsNeverUndoneByAnotherEntry()
    {
        TFixture t;
        t.Add(3);
        t.Check({1, 2});
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        t.Check({1});
        TUndoLog undo(&t.Engine.Events(), &TScanEngineEvents::undoAvailableChanged);
        t.Engine.DeleteSelected(true);
        QVERIFY(t.Wait());
        QCOMPARE(undo.Count(), 0); // nothing pushed
        // The move is still below and the deletion lies on top. A plain pop during the next undo
        // would hit the deletion, which is the case this test is built around.
        QCOMPARE(t.Files[1]->GetUndoList().size(), 2);
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to a specified folder"));

        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        // f2 goes back; f1 keeps its deletion and stays where it was moved.
        QCOMPARE(t.Journal, QStringList({"undo 0 f2.jpg"}));
        QCOMPARE(t.Files[1]->GetUndoList().size(), 2);
        QCOMPARE(t.Files[1]->GetUndoList().top().Operation, opDelete);
        QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/dest/f1.jpg"));
        // Both files of the entry are counted, and the skipped f1 is reported as the one error.
        QCOMPARE(Last(progress).TotalCount, 2);
        QCOMPARE(Last(progress).ErrorCount, 1);
        QVERIFY(LogText().contains(QStringLiteral("Undo skipped for file /dest/f1.jpg")));
        // The entry is used up: nothing left that could reach the deletion.
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        QCOMPARE(t.Journal.size(), 1);
    }

    // Removing only sets the file's removed flag. Two entries of different kinds are stacked here
    // to show that each undo brings back its own files and no others.
    void removalsAndUndo()
    {
        TFixture t;
        t.Add(4);
        t.Check({1, 2});
        t.Files[3]->SetResolved(true);
        t.Engine.RemoveSelected();
        QVERIFY(t.Wait());
        QVERIFY(t.Files[1]->GetRemoved());
        QVERIFY(t.Files[2]->GetRemoved());
        QVERIFY(!t.Files[3]->GetRemoved());
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Remove 2 selected items from the results list"));

        // Only the resolved file goes; the checked unresolved one is left
        // alone and not counted.
        t.Files[0]->SetIsChecked(true);
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.RemoveResolved();
        QVERIFY(t.Wait());
        QCOMPARE(Last(progress).TotalCount, 1);
        QVERIFY(t.Files[3]->GetRemoved());
        QVERIFY(!t.Files[0]->GetRemoved());
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Remove 1 resolved items from the results list"));

        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        QVERIFY(!t.Files[3]->GetRemoved());
        // f3 is back while f1 is still removed: one call undoes one entry, even though both are
        // removals.
        QVERIFY(t.Files[1]->GetRemoved());
        // An undo run reports the operation it reverses, not opUndo; IsUndo is what tells the two
        // apart.
        QCOMPARE(Last(progress).Operation, opRemoveResolved);
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        QVERIFY(!t.Files[1]->GetRemoved());
        QVERIFY(!t.Files[2]->GetRemoved());
        for (const auto &f : t.Files)
            QVERIFY(f->GetUndoList().isEmpty());
        QVERIFY(t.Journal.isEmpty()); // removals never reach the file's own undo
    }

    // f2 fails between two files that succeed. The run must go on to f3, and the undo entry must
    // hold f1 and f3 only.
    void failureHalfwayKeepsTheRest()
    {
        TFixture t;
        t.Add(4);
        t.Check({1, 2, 3});
        t.Files[2]->Fail = true;
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.LinkSelected(ltSymbolic);
        QVERIFY(t.Wait());
        QCOMPARE(Last(progress).Operation, opSymLink);
        QCOMPARE(Last(progress).TotalCount, 3);
        // Three files were tried and one failed, so the description that follows speaks of 2
        // items: it counts the entry, not the selection.
        QCOMPARE(Last(progress).ErrorCount, 1);
        QCOMPARE(t.Engine.LastActionDescription(),
                 QStringLiteral("Replace 2 items with a symbolic link to the original"));
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        // 1 is the number of opSymLink. f2 never got a record and is not in the entry, so the undo
        // has no error to report.
        QCOMPARE(t.Journal, QStringList({"undo 1 f1.jpg", "undo 1 f3.jpg"}));
        QCOMPARE(Last(progress).ErrorCount, 0);
    }

    // An entry without files would offer an undo that does nothing. When every file fails, no
    // signal is sent and the description stays empty.
    void nothingSucceededPushesNothing()
    {
        TFixture t;
        t.Add(2);
        t.Check({1});
        t.Files[1]->Fail = true;
        TUndoLog undo(&t.Engine.Events(), &TScanEngineEvents::undoAvailableChanged);
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        QCOMPARE(undo.Count(), 0);
        QCOMPARE(t.Engine.LastActionDescription(), QString());
    }

    void emptyRuns_data()
    {
        // The percentage depends on the list, not on the selection. Three unchecked files have all
        // been visited at the end, which gives 100; an empty list must give 0 and not the NaN that
        // 0 divided by 0 would produce.
        QTest::addColumn<int>("files");
        QTest::addColumn<float>("percent");
        QTest::newRow("empty result list") << 0 << 0.0f;
        QTest::newRow("nothing checked") << 3 << 100.0f;
    }
    void emptyRuns()
    {
        QFETCH(int, files);
        QFETCH(float, percent);
        TFixture t;
        t.Add(files);
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        TUndoLog undo(&t.Engine.Events(), &TScanEngineEvents::undoAvailableChanged);
        t.Engine.DeleteSelected(false);
        QVERIFY(t.Wait());
        // A run with nothing to act on still announces itself and its end, so a listener that
        // waits for osDone gets it.
        QCOMPARE(progress.Count(), 2);
        QCOMPARE(progress.Seen[0].Value.Status, osPrepare);
        QCOMPARE(Last(progress).Status, osDone);
        QCOMPARE(Last(progress).TotalCount, 0);
        QCOMPARE(Last(progress).Progress, percent);
        QVERIFY(!qIsNaN(Last(progress).Progress));
        QCOMPARE(undo.Count(), 0);
        // An undo with an empty stack starts nothing and frees the slot.
        t.Engine.UndoLastAction();
        QVERIFY(!t.Engine.IsOperationRunning());
        QCOMPARE(progress.Count(), 2);
    }

    // A run acts on the files that were checked when it was asked for: one
    // checked meanwhile is not taken, one unchecked meanwhile is left alone.
    void runTakesTheFilesCheckedAtItsStart()
    {
        TFixture t;
        t.Add(3);
        t.Check({0, 1});
        QSemaphore gate;
        t.Files[0]->Gate = &gate;
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        // The checks below must change after the run has begun and before it reaches f1. Waiting
        // until f0 stands at its gate fixes that order; changing them right after MoveSelected
        // would leave it to chance.
        QTRY_VERIFY_WITH_TIMEOUT(t.Files[0]->AtGate.load(), 20000);
        t.Files[1]->SetIsChecked(false);
        t.Files[2]->SetIsChecked(true);
        gate.release();
        QVERIFY(t.Wait());
        QCOMPARE(t.Files[0]->GetFileName(), QStringLiteral("/dest/f0.jpg"));
        QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/p/f1.jpg"));
        QCOMPARE(t.Files[2]->GetFileName(), QStringLiteral("/p/f2.jpg"));
        // Only f0 counts. f1 was selected but lost its check before its turn, and f2 gained one
        // too late; neither appears as an error or in the total.
        QCOMPARE(Last(progress).TotalCount, 1);
        QCOMPARE(Last(progress).Progress, 100.0f);
    }

    // A run's progress is how far through the results list it has come,
    // whichever files it acts on.
    void slowRunReportsProgress_data()
    {
        // The other file comes after the slow one in both rows, so the run still has work to do
        // when the slow file is done and its progress message can be told from the final one.
        QTest::addColumn<int>("slow");
        QTest::addColumn<int>("other");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<float>("percent");
        // The slow file alone takes long enough that the whole list at its
        // pace would exceed the threshold.
        QTest::newRow("first file of the list") << 0 << 1 << 400 << 10.0f;   // 1 of 10 visited
        QTest::newRow("a file further down") << 3 << 9 << 700 << 40.0f;     // 4 of 10 visited
    }
    void slowRunReportsProgress()
    {
        QFETCH(int, slow);
        QFETCH(int, other);
        QFETCH(int, delayMs);
        QFETCH(float, percent);
        TFixture t;
        t.Add(10);
        t.Check({slow, other});
        t.Files[slow]->DelayMs = delayMs;
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        // Seen[1] is read next, so at least osPrepare, one osInProgress and osDone must be there.
        // More messages in between are allowed.
        QVERIFY(progress.Count() >= 3);
        const TOperationProgress first = progress.Seen[1].Value;
        QCOMPARE(first.Status, osInProgress);
        // TotalCount grows as files are handled: two are checked, but only the slow one is done at
        // this point. Progress goes by position in the list, so file 3 of 10 is the fourth visited
        // and gives 40.
        QCOMPARE(first.TotalCount, 1);
        QCOMPARE(first.Progress, percent);
        QCOMPARE(Last(progress).Status, osDone);
        QCOMPARE(Last(progress).Progress, 100.0f);
    }

    // The gate keeps the move running while every other kind of request is made. All must be
    // turned away without queueing, or they would act once the gate opens.
    void oneOperationAtATime()
    {
        TFixture t;
        t.Add(3);
        t.Check({1, 2});
        QSemaphore gate;
        t.Files[1]->Gate = &gate;
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Engine.IsOperationRunning());
        t.Engine.RemoveSelected();
        t.Engine.UndoLastAction();
        t.Engine.DeleteSelected(true);
        t.Engine.Start(); // a scan would empty the lists under the move
        QVERIFY(t.Engine.Status() != ssScanning);
        QVERIFY(LogText().contains(QStringLiteral("Scan not started: a file operation is still running")));
        gate.release();
        QVERIFY(t.Wait());
        // Only the move ran.
        QCOMPARE(progress.Count(), 2);
        QVERIFY(!t.Files[1]->GetRemoved());
        QVERIFY(!t.Files[2]->GetResolved());
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to a specified folder"));
        QVERIFY(LogText().contains(QStringLiteral("File operation refused: another file operation is still running")));
        QVERIFY(LogText().contains(QStringLiteral("Undo refused: another file operation is still running")));

        // The undo of the move is refused while a scan runs; the entry stays.
        TScanEngineTest::SetScanRunning(t.Engine, true);
        t.Engine.UndoLastAction();
        // Gives RemoveSelected a file it could take, so that f0 staying in the list shows the
        // refusal and not merely an empty selection.
        t.Check({0});
        t.Engine.RemoveSelected();
        QVERIFY(!t.Engine.IsOperationRunning());
        QVERIFY(!t.Files[0]->GetRemoved());
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Move 2 items to a specified folder"));
        QVERIFY(LogText().contains(QStringLiteral("Undo refused: a scan is running")));
        QVERIFY(LogText().contains(QStringLiteral("File operation refused: a scan is running")));
        TScanEngineTest::SetScanRunning(t.Engine, false);
        // The same undo succeeds once the flag is cleared, which shows that the refused attempt
        // did not use up the entry.
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        QCOMPARE(t.Journal, QStringList({"undo 0 f1.jpg", "undo 0 f2.jpg"}));
    }

    // A refused start changes nothing and tells the window why.
    void refusedStartsSayWhy_data()
    {
        // Situation picks the state the engine is put in and request the call made in it. The last
        // two rows have no reason text: having nothing to do is a refusal without a message for
        // the user.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("reason");
        const int scanRunning = int(TStartRefusal::srScanRunning);
        const int operationRunning = int(TStartRefusal::srOperationRunning);
        const int nothing = int(TStartRefusal::srNothingToDo);
        const QString busy = QStringLiteral("Another file operation is still running. Please wait until it has finished.");
        QTest::newRow("operation during operation") << "operation" << "remove" << operationRunning << busy;
        QTest::newRow("undo during operation") << "operation" << "undo" << operationRunning << busy;
        QTest::newRow("scan during operation")
            << "operation" << "scan" << operationRunning
            << "A scan cannot start while files are being processed. Please wait until the file operation has finished.";
        QTest::newRow("operation during scan")
            << "scan" << "move" << scanRunning
            << "Files cannot be changed while a scan is running. Please wait until the scan has finished or stop it.";
        QTest::newRow("undo during scan")
            << "scan" << "undo" << scanRunning
            << "The last action cannot be undone while a scan is running. Please wait until the scan has finished "
               "or stop it.";
        QTest::newRow("nothing to undo") << "idle" << "undo" << nothing << QString();
        QTest::newRow("unknown link type") << "idle" << "link 7" << nothing << QString();
    }
    void refusedStartsSayWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QString, request);
        QFETCH(int, refusal);
        QFETCH(QString, reason);
        TFixture t;
        t.Add(3);
        t.Check({1, 2});
        QSemaphore gate;
        // A failed comparison must not leave the run waiting for ever.
        const auto release = qScopeGuard([&] { gate.release(10); });
        if (situation == QLatin1String("operation")) {
            t.Files[1]->Gate = &gate;
            QVERIFY(t.Engine.MoveSelected(QStringLiteral("/dest")).Started());
            // The run has announced itself and holds on its first file: what
            // is recorded from here on comes from the refused request.
            QTRY_VERIFY(t.Files[1]->AtGate.load());
        }
        if (situation == QLatin1String("scan"))
            TScanEngineTest::SetScanRunning(t.Engine, true);
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        TStartResult result;
        // The final branch takes whatever the others do not match, which is only "link 7" in the
        // current rows. A new request word needs a branch of its own or it will be run as a link.
        if (request == QLatin1String("remove"))
            result = t.Engine.RemoveSelected();
        else if (request == QLatin1String("undo"))
            result = t.Engine.UndoLastAction();
        else if (request == QLatin1String("scan"))
            result = t.Engine.Start();
        else if (request == QLatin1String("move"))
            result = t.Engine.MoveSelected(QStringLiteral("/elsewhere"));
        else
            result = t.Engine.LinkSelected(TLinkType(7));
        QCOMPARE(int(result.Refusal), refusal);
        QVERIFY(!result.Started());
        QCOMPARE(result.Reason, reason);
        QCOMPARE(progress.Count(), 0);
        QVERIFY(t.Engine.Status() != ssScanning);
        // The held run must be let go before Wait, or it could not end. The guard releases again
        // on leaving, which only adds permits nobody takes.
        gate.release(10);
        TScanEngineTest::SetScanRunning(t.Engine, false);
        QVERIFY(t.Wait());
        QVERIFY(!t.Files[1]->GetRemoved());
        // In the operation rows the first move carries on and takes f2 with it. In the others the
        // refused request must leave the file where it was.
        QCOMPARE(t.Files[2]->GetFileName(), situation == QLatin1String("operation") ? QStringLiteral("/dest/f2.jpg")
                                                                                    : QStringLiteral("/p/f2.jpg"));
    }

    // A parent can be empty only after its subfolder is gone, so the order of deletion matters.
    // The files are added from the top down, which means that going through them in list order
    // would give the wrong sequence.
    void emptiedFoldersGoDeepestFirst()
    {
        TFixture t;
        t.Scanner->GetScannerSettings().RemoveEmptyFolders = true;
        t.Add(1, QStringLiteral("/p"));
        t.Add(1, QStringLiteral("/p/a"));
        t.Add(1, QStringLiteral("/p/a/b"));
        t.Add(1, QStringLiteral("/p/a/b"));
        t.Add(1, QStringLiteral("/q"));
        t.Check({0, 1, 2, 3, 4});
        // "/q/" is left out on purpose: its file is moved away as well, but the scanner does not
        // report the folder as empty, so it must not be deleted. "/p/a/b/" loses two files and
        // must still be deleted only once.
        t.Scanner->EmptyFolders = {"/p/a/", "/p/a/b/", "/p/"};
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        QCOMPARE(t.Scanner->Deleted, QStringList({"/p/a/b/", "/p/a/", "/p/"}));
    }

    // The engine has to pass the setting on as the keep flag of MoveToFolder, so the old folder
    // "/p" reappears below "/dest".
    void keepsFolderStructureFromTheScanSettings()
    {
        TFixture t;
        t.Scanner->GetScannerSettings().KeepFolderStructure = true;
        t.Add(2);
        t.Check({1});
        t.Engine.MoveSelected(QStringLiteral("/dest"));
        QVERIFY(t.Wait());
        QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/dest/p/f1.jpg"));
    }

    // No message at all may be sent, unlike a run with nothing checked, which still reports
    // osPrepare and osDone.
    void unknownLinkTypeStartsNothing()
    {
        TFixture t;
        t.Add(2);
        t.Check({1});
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.LinkSelected(TLinkType(7));
        QVERIFY(!t.Engine.IsOperationRunning());
        QVERIFY(t.Wait());
        QCOMPARE(progress.Count(), 0);
    }

    void descriptions_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        // The text follows from the kind of record and the number of files in the entry. Its
        // wording does not change for a single file, so "1 items" is the expected form.
        QTest::newRow("move") << int(opMove) << 3 << "Move 3 items to a specified folder";
        QTest::newRow("symlink") << int(opSymLink) << 1 << "Replace 1 items with a symbolic link to the original";
        QTest::newRow("hardlink") << int(opHardLink) << 2 << "Replace 2 items with NTFS hard link to the original";
        QTest::newRow("delete") << int(opDelete) << 4 << "Delete 4 items permanently";
        QTest::newRow("trash") << int(opTrash) << 5 << "Move 5 items to Trash";
        QTest::newRow("remove selected") << int(opRemoveSelected) << 2
                                         << "Remove 2 selected items from the results list";
        QTest::newRow("remove resolved") << int(opRemoveResolved) << 6
                                         << "Remove 6 resolved items from the results list";
        QTest::newRow("undo") << int(opUndo) << 1 << "";
        // The value -1 makes the test push no record on the files, so the engine has no operation
        // to name and must return an empty text.
        QTest::newRow("no record") << -1 << 2 << "";
    }
    void descriptions()
    {
        QFETCH(int, operation);
        QFETCH(int, files);
        QFETCH(QString, text);
        // No run is needed: the entry is built by hand and given straight to PushUndo. The files
        // stay outside the result list, so the description can depend only on the entry.
        TScanEngine engine;
        TUndoEntry entry;
        for (int i = 0; i < files; ++i) {
            auto file = std::make_shared<TOpFile>(QStringLiteral("/p/%1.jpg").arg(i));
            if (operation >= 0)
                file->GetUndoList().push(TUndoInformation{TOperation(operation), file->GetFileName(), {}});
            entry.push_back(file);
        }
        TUndoLog undo(&engine.Events(), &TScanEngineEvents::undoAvailableChanged);
        engine.PushUndo(entry);
        QCOMPARE(undo.Count(), 1);
        QCOMPARE(undo.Seen[0].Value, true);
        QCOMPARE(engine.LastActionDescription(), text);
    }

    // The preview's own actions: one file, checked or not, and nothing else;
    // a move or a move to the Trash can be undone, a permanent deletion is
    // never offered for undo (its undo would put a copy of another picture
    // under the deleted name).
    void oneFileRuns_data()
    {
        // Undoable is compared twice below: with whether the undo starts, and with whether the
        // file's record is gone afterwards.
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<QString>("description");
        QTest::newRow("move") << int(opMove) << true << "Move 1 items to a specified folder";
        QTest::newRow("trash") << int(opTrash) << true << "Move 1 items to Trash";
        QTest::newRow("delete") << int(opDelete) << false << "";
    }
    void oneFileRuns()
    {
        QFETCH(int, operation);
        QFETCH(bool, undoable);
        QFETCH(QString, description);
        TFixture t;
        t.Add(3);
        t.Check({2}); // a checked file elsewhere is left alone
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        // The target folder is passed in every row, though only the move uses it. f1 itself is not
        // checked, so it must be taken because it was named and not because of its state.
        QVERIFY(t.Engine.ProcessFile(TOperation(operation), t.Files[1], QStringLiteral("/dest")).Started());
        QVERIFY(t.Wait());
        const TOperationProgress done = Last(progress);
        QCOMPARE(done.Operation, TOperation(operation));
        QCOMPARE(done.TotalCount, 1);
        QCOMPARE(done.ErrorCount, 0);
        // The deletion leaves a record on the file as well; what it lacks is an entry in the
        // engine, hence the empty description.
        QCOMPARE(t.Files[1]->GetUndoList().size(), 1);
        QVERIFY(t.Files[2]->GetUndoList().isEmpty());
        QVERIFY(t.Files[2]->GetIsChecked());
        QCOMPARE(t.Engine.LastActionDescription(), description);
        if (operation == opMove)
            QCOMPARE(t.Files[1]->GetFileName(), QStringLiteral("/dest/f1.jpg"));
        // For the deletion the undo must not even start, so its record is still on the file at the
        // end and the list is not empty.
        QCOMPARE(t.Engine.UndoLastAction().Started(), undoable);
        QVERIFY(t.Wait());
        QCOMPARE(t.Files[1]->GetUndoList().isEmpty(), undoable);
    }

    void oneFileRunIsRefusedLikeTheOthers()
    {
        TFixture t;
        t.Add(2);
        // Only the preview's three actions.
        QCOMPARE(t.Engine.ProcessFile(opSymLink, t.Files[1]).Refusal, TStartRefusal::srNothingToDo);
        QCOMPARE(t.Engine.ProcessFile(opTrash, nullptr).Refusal, TStartRefusal::srNothingToDo);
        TScanEngineTest::SetScanRunning(t.Engine, true);
        // The result is kept so that the flag can be cleared before anything is compared. A
        // failing QCOMPARE leaves the test at once and would skip the reset.
        const TStartResult refused = t.Engine.ProcessFile(opTrash, t.Files[1]);
        TScanEngineTest::SetScanRunning(t.Engine, false);
        QCOMPARE(refused.Refusal, TStartRefusal::srScanRunning);
        QVERIFY(!refused.Reason.isEmpty());
        QVERIFY(t.Files[1]->GetUndoList().isEmpty());
        QVERIFY(!t.Engine.IsOperationRunning());
    }

    // The preview's own delete pushes its file; the undo reverses it.
    void pushedEntryIsUndone()
    {
        TFixture t;
        t.Add(2);
        // Called on the file directly, without a run, so the engine learns of the deletion only
        // through the PushUndo that follows.
        QVERIFY(t.Files[1]->DeleteOrTrash(true));
        t.Engine.PushUndo({t.Files[1]});
        QCOMPARE(t.Engine.LastActionDescription(), QStringLiteral("Delete 1 items permanently"));
        TProgressLog progress(&t.Engine.Events(), &TScanEngineEvents::operationProgress);
        t.Engine.UndoLastAction();
        QVERIFY(t.Wait());
        // 3 is the number of opDelete. An entry handed in through PushUndo is undone even for a
        // permanent deletion; it is DeleteSelected and ProcessFile that push none for it.
        QCOMPARE(t.Journal, QStringList({"undo 3 f1.jpg"}));
        QCOMPARE(Last(progress).Operation, opDelete);
        QVERIFY(!t.Files[1]->GetResolved());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below it.
QF_TEST_GUILESS_MAIN(TestFileOperations)
#include "tst_FileOperations.moc"
