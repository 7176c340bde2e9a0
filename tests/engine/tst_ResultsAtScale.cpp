// The passes over large result sets that run on every core give what the
// plain passes in list order give: the selection rules (groups that overlap,
// ties, protected, resolved and hidden files, names beyond ASCII) and the
// grid's list under the filter (files met in several pairs, removed files).
// The sets are large enough for the work to be split over threads.
#include "AnnouncedGridList.h"
#include "engine/uImageFile.h"
#include "engine/uScanEngine.h"
#include "engine/uSearchFilter.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>

namespace {

// Holds the shared pointers to a generated set, in which originals and duplicates refer to each
// other. A copy would share the same files, and destroying one copy would break the links the
// other still uses, so copying is deleted.
struct TGenerated {
    TFileList Files;
    TFilePairs Pairs;

    // Has to be spelled out, because the declared copy constructor suppresses the implicit default
    // one.
    TGenerated() = default;
    TGenerated(const TGenerated &) = delete;
    TGenerated &operator=(const TGenerated &) = delete;
    ~TGenerated()
    {
        for (const IFilePtr &f : Files)
            BreakFileLinks(f);
    }
};

// Groups of an original and one to three duplicates in list order. Names
// hold each other ("IMG_1" in "Copy of IMG_1"), differ in case or lie
// beyond ASCII; sizes and dates repeat, so groups tie. Some duplicates have
// similar files of their own in other groups (overlapping groups, unless
// AOverlap is false), and some files are met in a second pair.
void Generate(TGenerated &AResults, int AGroups, quint32 ASeed, bool AOverlap = true)
{
    // The fixed seed gives the same set on each run. Adding, removing or moving a draw shifts the
    // ones after it and so changes the whole set.
    QRandomGenerator rng(ASeed);
    // The number put in for %1 is the group index modulo 97, so names come back in groups far
    // apart. A stem such as "photo.%1" has a dot of its own: without an extension, "photo.12"
    // loses its number when the name rule cuts at the last dot.
    const QStringList stems = {QStringLiteral("IMG_%1"), QStringLiteral("img_%1 (1)"), QStringLiteral("Copy of IMG_%1"),
                               QStringLiteral("\u00C4rger %1"), QStringLiteral("\u00E4rger %1 copy"),
                               QStringLiteral("\u0130stanbul %1"), QStringLiteral("photo.%1")};
    const QDateTime base(QDate(2022, 5, 1), QTime(9, 0));
    // Appends each file to the list as soon as it is made, so an original stands directly before
    // its own duplicates. The folder names end in ".d", which leaves a dot in the path even when
    // the name has none.
    auto make = [&](int AGroup) {
        const QString name = stems[int(rng.bounded(stems.size()))].arg(AGroup % 97);
        const QString ext = rng.bounded(4) == 0 ? QString() : QStringLiteral(".jpg");
        auto f = std::make_shared<TTestFile>(QStringLiteral("/p/%1.d/").arg(rng.bounded(5)) + name + ext);
        // Only 0, 100 and 200 occur, so many groups hold equal sizes and some hold nothing but
        // equal sizes.
        f->SetFileSize(100 * qint64(rng.bounded(3)));
        // About one file in ten gets a null date, and the others share three days, so the date
        // rules meet both missing values and ties.
        f->SetModified(rng.bounded(10) == 0 ? QDateTime() : base.addDays(rng.bounded(3)));
        if (rng.bounded(5) == 0)
            f->SetExifInfo({{QStringLiteral("Keywords"), QStringLiteral("k")}});
        AResults.Files.push_back(f);
        return f;
    };
    std::vector<IFilePtr> duplicates;
    for (int g = 0; g < AGroups; ++g) {
        const IFilePtr original = make(g);
        const int count = 1 + int(rng.bounded(3));
        for (int d = 0; d < count; ++d) {
            const IFilePtr duplicate = make(g);
            // The link is made in both directions: the duplicate knows its original, and the
            // original's map holds the duplicate with its similarity, from 70 to 100. The
            // statistics test depends on both.
            duplicate->SetOriginal(original);
            original->GetSimilarImages().AddOrSetValue(duplicate, 70 + int(rng.bounded(31)));
            AResults.Pairs.push_back({original, duplicate});
            duplicates.push_back(duplicate);
        }
    }
    // A group has at most three duplicates, so the one seven places on belongs to another group.
    // It keeps its own original and merely appears in a second map. Sources lie at multiples of 13
    // and targets 7 after them, so no target is itself a source. The loop draws no random numbers,
    // so one seed gives the same files and flags with or without overlap.
    for (size_t i = 0; AOverlap && i + 7 < duplicates.size(); i += 13) {
        duplicates[i]->GetSimilarImages().AddOrSetValue(duplicates[i + 7], 88);
        AResults.Pairs.push_back({duplicates[i], duplicates[i + 7]});
    }
    // A file gets at most one of the three flags, each with a chance of one in twenty.
    for (const IFilePtr &f : AResults.Files) {
        switch (rng.bounded(20)) {
        case 0:
            f->SetMaster(true);
            break;
        case 1:
            f->SetResolved(true);
            break;
        case 2:
            f->SetHiddenByFilter(true);
            break;
        default:
            break;
        }
    }
}

// One character per file in list order, so a single string comparison covers the whole set and its
// position tells which file differs.
QString CheckMask(const TFileList &AFiles)
{
    QString mask;
    for (const IFilePtr &f : AFiles)
        mask += f->GetIsChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

// The inverse of CheckMask. The mask needs a character for each file of the list, in the same
// order.
void SetChecks(const TFileList &AFiles, const QString &AMask)
{
    for (size_t i = 0; i < AFiles.size(); ++i)
        AFiles[i]->SetIsChecked(AMask[qsizetype(i)] == QLatin1Char('1'));
}

// --- the plain selection rules, one file or group after another ------------

void Decide(IFile &AFile, bool AMatches, bool ACumulative)
{
    // A match always checks the file. A file that does not match loses its check only when the
    // selection is not cumulative; otherwise an earlier check survives.
    if (AMatches)
        AFile.SetIsChecked(true);
    else if (!ACumulative)
        AFile.SetIsChecked(false);
}

bool HasTags(IFile &AFile)
{
    // Presence of a key is enough, its value is not looked at. The generated files carry
    // "Keywords" or nothing.
    const TExifInfo exif = AFile.ExifInfo();
    for (const char *key : {"Author", "Comments", "Keywords", "Subject", "Title", "Image Description", "Authors",
                            "Description"})
        if (exif.contains(QString::fromLatin1(key)))
            return true;
    return false;
}

// Finds the group's largest or smallest value and decides each file by whether it holds it. With
// sizes 100, 200, 200, AMaximum and ACheckExtreme set, the extreme is 200: the last two files are
// checked, and the first is cleared unless the selection is cumulative. With ACheckExtreme false
// the outcome is the reverse. The group must not be empty, as the first value is the starting
// point.
template <class V>
void PlainComparingRule(const std::vector<IFilePtr> &AGroup, V (*AValue)(IFile &), bool AMaximum, bool ACheckExtreme,
                        bool ACumulative)
{
    std::vector<V> values;
    for (const IFilePtr &f : AGroup)
        values.push_back(AValue(*f));
    V extreme = values.front();
    bool mixed = false;
    for (const V &v : values) {
        // Comparing with the first value is enough: if none differs from it, they are all equal.
        mixed = mixed || v != values.front();
        if (AMaximum ? extreme < v : v < extreme)
            extreme = v;
    }
    // A group whose values are all equal has no extreme to prefer, so its checks stay as they
    // were, even when the selection is not cumulative.
    if (mixed)
        for (size_t i = 0; i < AGroup.size(); ++i)
            Decide(*AGroup[i], (values[i] == extreme) == ACheckExtreme, ACumulative);
}

// Walks the group with a running reference name, which is replaced whenever a later name contains
// it. For "img_1" followed by "copy of img_1" the reference ends as "copy of img_1", so the first
// file matches and the second does not. The result depends on the order of the group, whose first
// member is the file that heads it.
void PlainOriginalNameRule(const std::vector<IFilePtr> &AGroup, bool ACumulative)
{
    std::vector<QString> names;
    for (const IFilePtr &f : AGroup) {
        QString name = f->GetName();
        // Cuts at the last dot only, so "photo.12.jpg" becomes "photo.12". A name without a dot is
        // kept whole.
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
            name.truncate(dot);
        names.push_back(name.toLower());
    }
    QString reference = names.front();
    bool marked = false;
    for (size_t i = 1; i < names.size(); ++i) {
        // Equal names say nothing about which came first and do not mark the group. If no name
        // strictly contains another, no file is decided.
        if (names[i] == reference)
            continue;
        if (names[i].contains(reference)) {
            reference = names[i];
            marked = true;
        } else if (reference.contains(names[i])) {
            marked = true;
        }
    }
    // Once marked, the decision covers the whole group, including files whose names have nothing
    // in common with the reference.
    if (marked)
        for (size_t i = 0; i < AGroup.size(); ++i)
            Decide(*AGroup[i], names[i] != reference, ACumulative);
}

// The width is widened to 64 bits before the multiplication; 50000 by 50000 pixels gives
// 2500000000, which a 32-bit int cannot hold.
qint64 Area(IFile &AFile) { return qint64(AFile.GetImageSize().width()) * AFile.GetImageSize().height(); }
qint64 Size(IFile &AFile) { return AFile.GetFileSize(); }
QDateTime Modified(IFile &AFile) { return AFile.GetModified(); }

// The reference answer for AutoSelect. Files are visited in list order and decisions take effect
// at once, so for a file in two groups the later group has the last word. Modes that look at one
// file only finish in the first switch; the others go on to build a group.
void PlainRule(const TFileList &AFiles, TAutoSelectMode AMode, bool ACumulative)
{
    for (const IFilePtr &f : AFiles) {
        // A hidden file heads no group and gets no decision of its own, but it can still be
        // decided as a member of a visible file's group.
        if (f->GetHiddenByFilter())
            continue;
        switch (AMode) {
        case asmDuplicates:
            Decide(*f, f->HasOriginal(), ACumulative);
            continue;
        case asmOriginals:
            Decide(*f, !f->HasOriginal(), ACumulative);
            continue;
        case asmClear:
            // Clearing and reversing do not go through Decide, so the cumulative flag has no
            // effect on them.
            f->SetIsChecked(false);
            continue;
        case asmReverse:
            f->SetIsChecked(!f->GetIsChecked());
            continue;
        case asmWithTags:
            Decide(*f, HasTags(*f), ACumulative);
            continue;
        case asmWithoutTags:
            Decide(*f, !HasTags(*f), ACumulative);
            continue;
        default:
            break;
        }
        // Groups are formed around files with similar images. A duplicate with an empty map is
        // therefore decided only in the groups of the files that list it.
        if (f->GetSimilarImages().IsEmpty())
            continue;
        // The heading file goes first, which keeps the group from being empty and makes its name
        // the first reference of the name rule.
        std::vector<IFilePtr> group{f};
        for (const auto &[similar, value] : f->GetSimilarImages())
            group.push_back(similar);
        switch (AMode) {
        case asmOriginalName:
            PlainOriginalNameRule(group, ACumulative);
            break;
        case asmHiRes:
            PlainComparingRule<qint64>(group, Area, true, true, ACumulative);
            break;
        case asmLoRes:
            PlainComparingRule<qint64>(group, Area, false, true, ACumulative);
            break;
        case asmLargest:
            PlainComparingRule<qint64>(group, Size, true, true, ACumulative);
            break;
        case asmSmallest:
            PlainComparingRule<qint64>(group, Size, false, true, ACumulative);
            break;
        case asmKeepOldest:
            // The two date rules pass false for ACheckExtreme: the file to keep is the one left
            // unchecked, and the others are checked.
            PlainComparingRule<QDateTime>(group, Modified, false, false, ACumulative);
            break;
        case asmKeepNewest:
            PlainComparingRule<QDateTime>(group, Modified, true, false, ACumulative);
            break;
        default:
            break;
        }
    }
}

// --- the grid's list in one pass over the pairs ----------------------------

TFilePairs PlainListedPairs(const TSearchFilterCondition &AFilter, const TFilePairs &APairs)
{
    // Both files of every pair start hidden, so marks left from an earlier run cannot let a pair
    // through. A file that is in no pair keeps its mark.
    TFilePairs listed;
    for (const TFilePair &pair : APairs) {
        pair.first->SetHiddenByFilter(true);
        pair.second->SetHiddenByFilter(true);
    }
    // Showing and listing have to happen in the same pass. A match shows its two files for the
    // rest of the pass, and each pair is judged by the marks at that moment, so what a later pair
    // shows does not bring back an earlier one.
    for (const TFilePair &pair : APairs) {
        if (AFilter.DoesMatch(pair)) {
            pair.first->SetHiddenByFilter(false);
            pair.second->SetHiddenByFilter(false);
        }
        // Removed files still take part in the marking above; only the listing leaves their pairs
        // out.
        if (!pair.first->GetHiddenByFilter() && !pair.second->GetHiddenByFilter() && !pair.first->GetRemoved() &&
            !pair.second->GetRemoved())
            listed.push_back(pair);
    }
    return listed;
}

// Built like CheckMask, for the marks the filter leaves on the files.
QString HiddenMask(const TFileList &AFiles)
{
    QString mask;
    for (const IFilePtr &f : AFiles)
        mask += f->GetHiddenByFilter() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

} // namespace

class TestResultsAtScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rulesGiveThePlainPassesAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<bool>("overlapping");
        const std::pair<const char *, TAutoSelectMode> modes[] = {
            {"original names", asmOriginalName}, {"high resolution", asmHiRes}, {"low resolution", asmLoRes},
            {"largest", asmLargest},             {"smallest", asmSmallest},     {"keep oldest", asmKeepOldest},
            {"keep newest", asmKeepNewest},      {"duplicates", asmDuplicates}, {"originals", asmOriginals},
            {"clear", asmClear},                 {"reverse", asmReverse},       {"with tags", asmWithTags},
            {"without tags", asmWithoutTags},
        };
        // Thirteen modes, each with cumulative off and on, give 26 rows over overlapping groups.
        for (const auto &[name, mode] : modes)
            for (const bool cumulative : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (cumulative ? QStringLiteral(", cumulative")
                                                                                 : QString())))
                    << int(mode) << cumulative << true;
        // Groups that do not overlap: each file is decided in one group only,
        // and the group rules' decisions may be applied in any order.
        for (const auto &[name, mode] : modes)
            if (mode == asmOriginalName || (mode >= asmHiRes && mode <= asmKeepNewest))
                for (const bool cumulative : {false, true})
                    QTest::newRow(qPrintable(QString::fromLatin1(name) + QStringLiteral(", separate groups") +
                                             (cumulative ? QStringLiteral(", cumulative") : QString())))
                        << int(mode) << cumulative << false;
    }
    void rulesGiveThePlainPassesAnswer()
    {
        QFETCH(int, mode);
        QFETCH(bool, cumulative);
        QFETCH(bool, overlapping);
        const qftest::TDeadlockGuard guard("selection rule", 60000);
        TGenerated results;
        // 12000 groups of two to four files make between 24000 and 48000 files.
        Generate(results, 12000, 5, overlapping);
        // About a third of the files start checked. Without earlier checks, the cumulative rows
        // and the groups left undecided would look the same as cleared ones.
        QRandomGenerator rng(9);
        QString initial;
        for (size_t i = 0; i < results.Files.size(); ++i)
            initial += rng.bounded(3) == 0 ? QLatin1Char('1') : QLatin1Char('0');
        SetChecks(results.Files, initial);
        PlainRule(results.Files, TAutoSelectMode(mode), cumulative);
        // Kept as a string, because the engine works on the very same file objects and overwrites
        // their checks.
        const QString expected = CheckMask(results.Files);

        // Declared after the results, so it is destroyed before them, also when a failed
        // comparison leaves the test early.
        TScanEngine engine;
        // The plain rule has changed the checks in place; both sides must start from the same
        // marks.
        SetChecks(results.Files, initial);
        engine.SetResults(results.Files, results.Pairs);
        engine.AutoSelect(TAutoSelectMode(mode), false, cumulative);
        QCOMPARE(CheckMask(results.Files), expected);
        engine.SetResults({}, {});
    }

    // The statistics against a plain count that looks each shown
    // duplicate's similarity up in its original's map: grouped results,
    // overlapping groups, an original missing from the list, a duplicate
    // missing from its original's map; hidden and removed files throughout.
    void statisticsGiveThePlainCount_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"none", "overlapping groups", "original not listed", "not in the original's map"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void statisticsGiveThePlainCount()
    {
        QFETCH(QString, change);
        const qftest::TDeadlockGuard guard("statistics", 60000);
        TGenerated results;
        Generate(results, 12000, 13, change == QLatin1String("overlapping groups"));
        // Removal is spread by position, independent of the random flags, so some files are both
        // hidden and removed.
        for (size_t i = 0; i < results.Files.size(); i += 19)
            results.Files[i]->SetRemoved(true);
        // A second list of the same files. Taking one out of it leaves results.Files complete, so
        // the destructor still reaches each file to break its links.
        TFileList listed = results.Files;
        if (change == QLatin1String("original not listed")) {
            // One with a shown duplicate at 100 %, which still counts as exact.
            const auto original = std::find_if(listed.begin() + 5000, listed.end(), [](const IFilePtr &f) {
                if (f->HasOriginal())
                    return false;
                // The entry must be a visible duplicate that names this very file as its original.
                // An overlapping entry at 100 would not do, since its similarity is looked up in
                // another map.
                for (const auto &[similar, similarity] : f->GetSimilarImages())
                    if (similarity == 100 && similar->OriginalIs(f.get()) && !similar->GetHiddenByFilter() &&
                        !similar->GetRemoved())
                        return true;
                return false;
            });
            // The file leaves the list only. Its duplicates still point at it and can read its
            // map.
            QVERIFY(original != listed.end());
            listed.erase(original);
        } else if (change == QLatin1String("not in the original's map")) {
            const auto duplicate = std::find_if(listed.begin() + 5000, listed.end(), [](const IFilePtr &f) {
                return f->HasOriginal() && !f->GetHiddenByFilter() && !f->GetRemoved();
            });
            (*duplicate)->GetOriginal()->GetSimilarImages().Remove(duplicate->get());
        }
        TFileStats expected;
        for (const IFilePtr &f : listed) {
            if (f->GetHiddenByFilter() || f->GetRemoved())
                continue;
            ++expected.TotalFiles;
            // A shown duplicate counts even if its original is hidden, removed or not listed.
            const IFilePtr original = f->GetOriginal();
            if (!original)
                continue;
            ++expected.Duplicates;
            expected.FreeUpSpace += f->GetFileSize();
            // Stays 0 when the map has no entry, so a duplicate missing from its original's map is
            // counted as similar, not exact.
            int similarity = 0;
            if (original->GetSimilarImages().TryGetValue(f.get(), similarity) && similarity == 100)
                ++expected.ExactMatches;
            else
                ++expected.SimilarFiles;
        }
        // Guards the test data: with either count at zero, the comparison below would not tell the
        // two kinds apart.
        QVERIFY(expected.ExactMatches > 0 && expected.SimilarFiles > 0);

        TScanEngine engine;
        engine.SetResults(listed, results.Pairs);
        const TFileStats stats = engine.FileStats();
        QCOMPARE(stats.TotalFiles, expected.TotalFiles);
        QCOMPARE(stats.Duplicates, expected.Duplicates);
        QCOMPARE(stats.ExactMatches, expected.ExactMatches);
        QCOMPARE(stats.SimilarFiles, expected.SimilarFiles);
        QCOMPARE(stats.FreeUpSpace, expected.FreeUpSpace);
        engine.SetResults({}, {});
    }

    void gridListGivesThePlainPassesAnswer_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("filter off") << false << QString();
        QTest::newRow("names with a 3") << true << QStringLiteral("*3*");
        QTest::newRow("names beyond ASCII") << true << QStringLiteral("*\u00E4rger*");
        QTest::newRow("nothing passes") << true << QStringLiteral("*no such picture*");
    }
    void gridListGivesThePlainPassesAnswer()
    {
        QFETCH(bool, filter);
        QFETCH(QString, pattern);
        const qftest::TDeadlockGuard guard("grid list", 60000);
        TGenerated results;
        Generate(results, 12000, 21);
        for (size_t i = 0; i < results.Files.size(); i += 17)
            results.Files[i]->SetRemoved(true);
        TScanEngine engine;
        // A reference to the engine's own condition. The plain pass matches with the same object,
        // so the two sides can differ only in how they go through the pairs.
        TSearchFilterCondition &condition = engine.SearchFilter();
        condition.FSearchByFileName = slAnd;
        condition.FFileNamePattern = pattern;
        condition.FActive = filter;
        // With the filter off, every file of a pair becomes visible and only pairs with a removed
        // file drop out. With it on, the one-pass list above is the answer. Both ways also set the
        // hidden marks that are recorded next.
        const TFilePairs expected = filter ? PlainListedPairs(condition, results.Pairs) : [&] {
            TFilePairs all;
            for (const TFilePair &pair : results.Pairs) {
                pair.first->SetHiddenByFilter(false);
                pair.second->SetHiddenByFilter(false);
                if (!pair.first->GetRemoved() && !pair.second->GetRemoved())
                    all.push_back(pair);
            }
            return all;
        }();
        const QString hidden = HiddenMask(results.Files);
        // Files met in a later pair that passes are listed again in an
        // earlier one only by the one-pass order: the set must have such
        // pairs, or the comparison shows nothing.
        if (filter && pattern.contains(QLatin1Char('3')))
            QVERIFY(expected.size() > 100);

        // From the opposite marks, so that every mark has to be made.
        for (const IFilePtr &f : results.Files)
            f->SetHiddenByFilter(!f->GetHiddenByFilter());
        const TAnnouncedGridList grid(engine);
        engine.SetResults(results.Files, results.Pairs);
        engine.SetCurrentView(cvGrid);
        engine.UpdateFilter(false);
        // The size is compared first because it gives a readable failure; the next line compares
        // the pairs themselves, by pointer and in order.
        QCOMPARE(grid.Pairs.size(), expected.size());
        QVERIFY(grid.Pairs == expected);
        // The marks need their own check, since a pair with a removed file is absent from the list
        // whatever its marks are.
        QCOMPARE(HiddenMask(results.Files), hidden);
        engine.SetResults({}, {});
    }

    // A pair the filter rejects is still listed when pairs before it made
    // both of its files visible, and not when only later pairs do.
    void rejectedPairListedOnlyAfterItsFilesShowed()
    {
        auto file = [](const char *APath) { return std::make_shared<TTestFile>(QString::fromLatin1(APath)); };
        const IFilePtr a = file("/x/a-keep.jpg"), b = file("/x/b-keep.jpg"), c = file("/x/c.jpg"), d = file("/x/d.jpg");
        const TFilePairs pairs = {{a, c}, {a, b}, {b, d}, {c, d}, {a, d}};
        TScanEngine engine;
        engine.SearchFilter().FSearchByFileName = slAnd;
        engine.SearchFilter().FFileNamePattern = QStringLiteral("*keep*");
        engine.SearchFilter().FActive = true;
        const TAnnouncedGridList grid(engine);
        engine.SetResults({a, b, c, d}, pairs);
        engine.SetCurrentView(cvGrid);
        engine.UpdateFilter(false);
        // (a, c), (a, b), (b, d) and (a, d) pass; (c, d) is listed because
        // (a, c) and (b, d) came before it.
        const TFilePairs expected = {{a, c}, {a, b}, {b, d}, {c, d}, {a, d}};
        QVERIFY(grid.Pairs == expected);
        // Now (c, d) comes first, while both files are hidden. The pairs after it show c and d,
        // but too late. The first run left both visible, so the pair would be listed if those
        // marks carried over.
        const TFilePairs reordered = {{c, d}, {a, c}, {b, d}};
        engine.SetResults({a, b, c, d}, reordered);
        engine.UpdateFilter(false);
        const TFilePairs listed = {{a, c}, {b, d}};
        QVERIFY(grid.Pairs == listed);
        engine.SetResults({}, {});
    }
};

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file and its
// generated code needs that declaration.
QF_TEST_GUILESS_MAIN(TestResultsAtScale)
#include "tst_ResultsAtScale.moc"
