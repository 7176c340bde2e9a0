/*
 * Checks the state a file object carries through a scan: its flags, its names and metadata, its
 * link to an original and its map of similar images. The tests build files by path and drive the
 * setters directly. Some use several threads, because names, metadata and flags are changed while
 * others read them. An original and its duplicates refer to each other, so tests that link files
 * end with BreakFileLinks to let them go.
 */
#include "engine/uImageFile.h"
#include "foundation/uAppSettings.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {
std::shared_ptr<TTestFile> MakeFile(const QString &name)
{
    return std::make_shared<TTestFile>(name);
}
} // namespace

class TestImageFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting is global and one data row turns it on, so it is switched off again after each
    // test and row.
    void cleanup() { AppSettings().SetRemoveResolved(false); }

    void checkingRespectsState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("checked");
        QTest::newRow("plain") << "" << true;
        QTest::newRow("hidden") << "hidden" << false;
        QTest::newRow("resolved") << "resolved" << false;
        QTest::newRow("removed") << "removed" << false;
        // Resolved with the remove-resolved setting on, in which case the file becomes removed as
        // well.
        QTest::newRow("auto-removed") << "autoremoved" << false;
        QTest::newRow("master") << "master" << false;
    }
    void checkingRespectsState()
    {
        QFETCH(QString, state);
        QFETCH(bool, checked);
        // Has to precede SetResolved, which is the call expected to act on the setting.
        if (state == QLatin1String("autoremoved"))
            AppSettings().SetRemoveResolved(true);
        auto f = MakeFile(QStringLiteral("/p/a.jpg"));
        if (state == QLatin1String("hidden"))
            f->SetHiddenByFilter(true);
        if (state == QLatin1String("resolved") || state == QLatin1String("autoremoved"))
            f->SetResolved(true);
        if (state == QLatin1String("removed"))
            f->SetRemoved(true);
        if (state == QLatin1String("master"))
            f->SetMaster(true);
        // A file in any of the special states ignores this request without an error and stays
        // unchecked.
        f->SetIsChecked(true);
        QCOMPARE(f->GetIsChecked(), checked);
        if (state == QLatin1String("autoremoved"))
            QVERIFY(f->GetRemoved());
    }

    void similarityIgnoresHiddenAndRemoved()
    {
        auto orig = MakeFile(QStringLiteral("/p/o.jpg"));
        auto a = MakeFile(QStringLiteral("/p/a.jpg"));
        auto b = MakeFile(QStringLiteral("/p/b.jpg"));
        auto c = MakeFile(QStringLiteral("/p/c.jpg"));
        // Links both directions: the original lists the duplicate with its similarity, and the
        // duplicate points back to the original.
        for (auto &[f, v] : {std::pair{a, 80}, std::pair{b, 100}, std::pair{c, 60}}) {
            orig->GetSimilarImages().AddOrSetValue(f, v);
            f->SetOriginal(orig);
        }
        QCOMPARE(orig->GetMaxSimilarity(), 100);
        QCOMPARE(orig->GetMinSimilarity(), 60);
        QCOMPARE(orig->GetDuplicateCount(), 3);
        // Takes out the highest value, 100, and the next line the lowest, 60. Only a with 80 still
        // counts, so minimum and maximum meet.
        b->SetHiddenByFilter(true);
        c->SetRemoved(true);
        QCOMPARE(orig->GetMaxSimilarity(), 80);
        QCOMPARE(orig->GetMinSimilarity(), 80);
        QCOMPARE(orig->GetDuplicateCount(), 1);
        auto lone = MakeFile(QStringLiteral("/p/l.jpg"));
        // With nothing to count the maximum is 0 and the minimum 100, so the minimum exceeds the
        // maximum and the two do not form a range.
        QCOMPARE(lone->GetMaxSimilarity(), 0);
        QCOMPARE(lone->GetMinSimilarity(), 100);
        for (auto &f : {orig, a, b, c})
            BreakFileLinks(f);
    }

    void similarMapKeepsInsertionOrder()
    {
        TSimilarImages map;
        auto a = MakeFile(QStringLiteral("a")), b = MakeFile(QStringLiteral("b")), c = MakeFile(QStringLiteral("c"));
        // Inserted as c, a, b, so the result can be confused neither with alphabetical order nor
        // with the order in which the files were made.
        map.AddOrSetValue(c, 1);
        map.AddOrSetValue(a, 2);
        map.AddOrSetValue(b, 3);
        map.AddOrSetValue(a, 9); // overwrite keeps the place
        // Removing the first entry must leave the others in their places and still reachable.
        map.Remove(c.get());
        QStringList order;
        for (const auto &[f, v] : map)
            order << f->GetFileName() + QString::number(v);
        QCOMPARE(order, QStringList({QStringLiteral("a9"), QStringLiteral("b3")}));
        int v = 0;
        QVERIFY(map.TryGetValue(b.get(), v));
        QCOMPARE(v, 3);
        QVERIFY(!map.TryGetValue(c.get(), v));
    }

    // Short maps are looked through, longer ones keep an index: the same
    // answers either way, also while a map grows past the point and shrinks.
    void similarMapAnswersAtAnyLength_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("few") << 5;
        // With 17 entries, the later removal of 1, 5, 9 and 13 leaves 13, so this row also goes
        // back below its starting length.
        QTest::newRow("just past the index") << 17;
        QTest::newRow("many") << 60;
    }
    void similarMapAnswersAtAnyLength()
    {
        QFETCH(int, count);
        TSimilarImages map;
        std::vector<std::shared_ptr<TTestFile>> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(MakeFile(QStringLiteral("f%1").arg(i)));
            map.AddOrSetValue(files.back(), i);
        }
        // Overwrites entries 0, 3, 6 and so on with 100 + i; they must keep their places.
        for (int i = 0; i < count; i += 3)
            map.AddOrSetValue(files[size_t(i)], 100 + i);
        // Removes entries 1, 5, 9 and so on. Entry 9 has been overwritten just before, so the two
        // changes meet there.
        for (int i = 1; i < count; i += 4)
            map.Remove(files[size_t(i)].get());
        QStringList expected, order;
        // The order and values the map should hold by now: five files give f0=100, f2=2, f3=103,
        // f4=4.
        for (int i = 0; i < count; ++i)
            if (i % 4 != 1)
                expected << QStringLiteral("f%1=%2").arg(i).arg(i % 3 == 0 ? 100 + i : i);
        for (const auto &[f, v] : map)
            order << f->GetFileName() + QLatin1Char('=') + QString::number(v);
        QCOMPARE(order, expected);
        QCOMPARE(map.Count(), int(expected.size()));
        for (int i = 0; i < count; ++i) {
            int v = -1;
            QCOMPARE(map.TryGetValue(files[size_t(i)].get(), v), i % 4 != 1);
            QCOMPARE(map.Contains(files[size_t(i)].get()), i % 4 != 1);
            // The value is compared just for entries that were found; what v holds after a failed
            // lookup is left open.
            if (i % 4 != 1)
                QCOMPARE(v, i % 3 == 0 ? 100 + i : i);
        }
        map.Clear();
        QVERIFY(map.IsEmpty());
        // Clearing must make lookups fail too, not merely empty the list that is iterated.
        QVERIFY(!map.Contains(files[0].get()));
    }

    void details_data()
    {
        QTest::addColumn<QStringList>("exif");
        QTest::addColumn<QString>("expected");
        // Width and height are merged into one line instead of appearing under their own names.
        QTest::newRow("size only") << QStringList{"Width=640", "Height=480"} << "Size: 640 x 480px";
        // A value of blanks counts as missing, and the trailing blank of "Acme " is trimmed.
        QTest::newRow("skips orientation and blanks")
            << QStringList{"Orientation=6", "Rotated=1", "Model=  ", "Make=Acme "} << "Make: Acme";
        // Capitals sort before small letters, so "make" comes last, and the merged line takes its
        // place under "Size", not "Width".
        QTest::newRow("sorted case-sensitively")
            << QStringList{"make=x", "Model=Y", "Width=1", "Height=2"} << "Model: Y\nSize: 1 x 2px\nmake: x";
        QTest::newRow("width without height adds no size") << QStringList{"Width=10"} << "";
    }
    void details()
    {
        QFETCH(QStringList, exif);
        QFETCH(QString, expected);
        auto f = MakeFile(QStringLiteral("/p/a.jpg"));
        // Splits at the first equals sign; whatever follows it belongs to the value.
        for (const QString &kv : exif)
            f->GetExifInfo().insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        QCOMPARE(f->GetDetails(), expected);
    }

    void nameAndPath()
    {
        auto f = MakeFile(QStringLiteral("/a/b/c.jpg"));
        QCOMPARE(f->GetName(), QStringLiteral("c.jpg"));
        // The path keeps its final slash, so path and name together give the full file name again.
        QCOMPARE(f->GetPath(), QStringLiteral("/a/b/"));
        // No dimensions were set, hence 0x0. The date part is left out of the comparison because
        // its text is not fixed here.
        QVERIFY(f->GetShortInfo().startsWith(QStringLiteral("0x0 px, Modified: ")));
    }

    // The lock-free questions the result lists ask of every file agree with
    // the original the file holds, through every change of it.
    void originalQuestionsFollowTheOriginal()
    {
        auto a = MakeFile(QStringLiteral("/p/a.jpg"));
        auto b = MakeFile(QStringLiteral("/p/b.jpg"));
        auto d = MakeFile(QStringLiteral("/p/d.jpg"));
        // Compares the quick questions with the pointer that GetOriginal returns. Asking for
        // nullptr must answer false even when there is no original.
        auto agrees = [&] {
            const IFilePtr original = d->GetOriginal();
            return d->HasOriginal() == bool(original) && d->OriginalIs(a.get()) == (original == a) &&
                   d->OriginalIs(b.get()) == (original == b) && !d->OriginalIs(nullptr);
        };
        QVERIFY(!d->HasOriginal());
        QVERIFY(agrees());
        d->SetOriginal(a);
        QVERIFY(d->HasOriginal() && d->OriginalIs(a.get()) && agrees());
        // Goes from one original straight to another, without clearing in between.
        d->SetOriginal(b);
        QVERIFY(!d->OriginalIs(a.get()) && d->OriginalIs(b.get()) && agrees());
        d->SetOriginal(nullptr);
        QVERIFY(!d->HasOriginal() && agrees());
        d->SetOriginal(a);
        // Adds the link in the opposite direction, so that BreakFileLinks meets a real group and
        // has to reset the original of d.
        a->GetSimilarImages().AddOrSetValue(d, 90);
        BreakFileLinks(d);
        BreakFileLinks(a);
        QVERIFY(!d->HasOriginal() && agrees());
    }

    void flagsSurviveConcurrentUpdates()
    {
        // Two threads flip different flags many times; neither may lose the
        // other's final state.
        auto f = MakeFile(QStringLiteral("/p/a.jpg"));
        QThread *t1 = QThread::create([&] {
            for (int i = 0; i < 200000; ++i)
                f->SetValid(i % 2 == 0);
            // The loop ends with i = 199999, which is odd and sets false; this last call fixes the
            // value to check for.
            f->SetValid(true);
        });
        QThread *t2 = QThread::create([&] {
            for (int i = 0; i < 200000; ++i)
                f->SetMaster(i % 2 == 0);
            f->SetMaster(true);
        });
        t1->start();
        t2->start();
        // Both threads capture f by reference and must have finished before it is read and before
        // they are deleted.
        t1->wait();
        t2->wait();
        delete t1;
        delete t2;
        QVERIFY(f->GetValid());
        QVERIFY(f->GetMaster());
    }

    // A move or undo renames a file on its operation thread while the views
    // read its name, and loaders publish metadata while the filter reads it:
    // every read sees one whole value, before or after the change.
    void namesAndMetadataReadWhileChanged()
    {
        auto f = MakeFile(QStringLiteral("/photos/2024/summer/beach.jpg"));
        // Differs from the first name in directory, length and file name, so a mixture of the two
        // matches neither.
        const QString other = QStringLiteral("/moved/elsewhere/with/a/longer/path/beach (1).jpg");
        // The two sets differ in their number of entries and in the value of Title, so a
        // half-replaced set equals neither.
        const TExifInfo small{{QStringLiteral("Title"), QStringLiteral("a")}};
        const TExifInfo large{{QStringLiteral("Title"), QStringLiteral("b")},
                              {QStringLiteral("Artist"), QStringLiteral("c")},
                              {QStringLiteral("Keywords"), QStringLiteral("d")}};
        // Published before the writer starts, so the reader has no reason to meet an empty set.
        f->SetExifInfo(small);
        std::atomic<bool> done{false};
        qftest::TDeadlockGuard guard("name and metadata writer");
        std::thread writer([&] {
            for (int i = 0; i < 20000; ++i) {
                f->SetFileName(i % 2 ? other : QStringLiteral("/photos/2024/summer/beach.jpg"));
                f->SetExifInfo(i % 2 ? large : small);
            }
            // Set after the last change, so the reader keeps going for as long as the writer runs.
            done = true;
        });
        // Failures are counted instead of checked inside the loop: a failing QVERIFY returns at
        // once, and destroying a thread that was not joined terminates the program.
        int torn = 0;
        while (!done) {
            const QString name = f->GetFileName();
            // Read by a separate call, so it may belong to a later rename than name does. For that
            // reason each value is checked by itself and not against the other.
            const QString path = f->GetPath();
            if (name != other && name != QLatin1String("/photos/2024/summer/beach.jpg"))
                ++torn;
            if (path != QLatin1String("/moved/elsewhere/with/a/longer/path/") && path != QLatin1String("/photos/2024/summer/"))
                ++torn;
            const QString shortName = f->GetName();
            if (shortName != QLatin1String("beach.jpg") && shortName != QLatin1String("beach (1).jpg"))
                ++torn;
            const TExifInfo exif = f->ExifInfo();
            if (exif != small && exif != large)
                ++torn;
        }
        // The writer uses f and the two sets by reference, so it must end before they go out of
        // scope.
        writer.join();
        QCOMPARE(torn, 0);
    }

    void breakingLinksReleasesAGroup()
    {
        std::weak_ptr<IFile> wo, wd;
        {
            auto o = MakeFile(QStringLiteral("/p/o.jpg"));
            auto d = MakeFile(QStringLiteral("/p/d.jpg"));
            o->GetSimilarImages().AddOrSetValue(d, 90);
            d->GetSimilarImages().AddOrSetValue(o, 90);
            // Closes the circle three ways: each file lists the other, and d also holds o as its
            // original.
            d->SetOriginal(o);
            wo = o;
            wd = d;
            std::vector<IFilePtr> results{o, d};
            // Without this step the two files could still hold each other after the block has
            // dropped its own references.
            for (auto &f : results)
                BreakFileLinks(f);
        }
        QVERIFY(wo.expired());
        QVERIFY(wd.expired());
    }
};

QF_TEST_GUILESS_MAIN(TestImageFile)
#include "tst_ImageFile.moc"
