// Matching and grouping: every pair of images at or above the similarity
// threshold is recorded in both files' similar-image maps; the web of pairs
// then becomes groups of one original and its duplicates.
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSignatureIndex.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"

#include <algorithm>
#include <functional>

namespace {

// Fills each "%d" of a (translated) text with the next number. Translations
// come from language files, so the text is never handed to printf.
QString FillNumbers(QString AText, std::initializer_list<qint64> ANumbers)
{
    // The search position moves past the digits just inserted, so "%d of %d" with 3 and 10 becomes
    // "3 of %d", then "3 of 10". Numbers go in by position: a translation must keep their order.
    // Numbers without a placeholder are dropped, and placeholders without a number stay in the
    // text.
    qsizetype from = 0;
    for (const qint64 number : ANumbers) {
        const qsizetype at = AText.indexOf(QStringLiteral("%d"), from);
        if (at < 0)
            break;
        const QString digits = QString::number(number);
        AText.replace(at, 2, digits);
        from = at + digits.size();
    }
    return AText;
}

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Names compared with only the ASCII letters folded to lower case.
int CompareIgnoringAsciiCase(const QString &A, const QString &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + 32);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter sorts first. Letters outside ASCII were
    // compared above by their code units, case included.
    return Sign(A.size() - B.size());
}

// Lower-case names by code unit, then the exact names.
int CompareLowerNames(const QString &A, const QString &B)
{
    if (const int c = Sign(A.toLower().compare(B.toLower(), Qt::CaseSensitive)))
        return c;
    // Decides between names that differ only by case, so 0 means identical names: "A.jpg" comes
    // before "a.jpg".
    return Sign(A.compare(B, Qt::CaseSensitive));
}

// Names ignoring ASCII case, then the exact names.
int CompareFoldedNames(const QString &A, const QString &B)
{
    if (const int c = CompareIgnoringAsciiCase(A, B))
        return c;
    return Sign(A.compare(B, Qt::CaseSensitive));
}

// Takes a three-way comparer, where a negative result puts the first argument earlier. The sort is
// stable, so items that compare as 0 keep their previous order.
template <class T, class C>
void SortBy(std::vector<T> &AList, C ACompare)
{
    std::stable_sort(AList.begin(), AList.end(), [&](const T &a, const T &b) { return ACompare(a, b) < 0; });
}

// The matches of image i with the images before it, asked for from the last
// image down.
using TMatchesOf = std::function<TMatchHits(int)>;

} // namespace

// --- matching ----------------------------------------------------------------

void TScanner::ReportAnalyzing(QMutex &ADataLock, TScanStatistics &AStatistics, qint32 ACurrent,
                               const IFilePtr &AFile)
{
    {
        // The counters and texts change together under the lock, so a reader that takes the same
        // lock never sees half an update. The log line is written after the lock is released.
        QMutexLocker lock(&ADataLock);
        AStatistics.Current = ACurrent;
        AStatistics.StatusText =
            FillNumbers(Translate(QStringLiteral("Analyzing (%d of %d): at least %d matches found")),
                        {AStatistics.Current, AStatistics.Total, AStatistics.Duplicates});
        AStatistics.CurrentPath = AFile->GetFileName();
        AStatistics.CurrentFile = AFile;
    }
    WriteLog(QStringLiteral("Analyzing ") + ToDisplayPath(AFile->GetFileName()));
}

namespace {

// The walk over the images from the last to the first that both ways of
// finding the matches share: progress, log, recording the pairs.
void RecordMatches(IScanHost &AHost, TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics,
                   const TMatchesOf &AMatchesOf)
{
    const int count = int(AList.size());
    // Image i is only matched with images before it, so each pair turns up once, at its later
    // image. By the time i is reached, its pairs with later images are already in its map.
    for (int i = count - 1; i >= 0; --i) {
        // The try covers one image: a failure is logged and the walk goes on with the next,
        // keeping the pairs recorded so far.
        try {
            // Canceling ends the walk but leaves the pairs found so far in the maps, where
            // grouping can still use them.
            if (AHost.CheckPaused() == ssCanceled)
                break;
            TImageData &data = *AList[size_t(i)];
            const IFilePtr &file = data.File();
            TScanner::ReportAnalyzing(ADataLock, AStatistics, count - 1 - i, file);

            // Counted and dropped also when finding the matches failed.
            auto finish = [&] {
                // The map now holds the pairs with later and earlier images alike, so each image
                // is counted at most once, when its turn ends.
                if (!file->GetSimilarImages().IsEmpty()) {
                    QMutexLocker lock(&ADataLock);
                    ++AStatistics.Duplicates;
                }
                // The images still to come ask only for matches with images before themselves, so
                // this one's matrix is not needed again.
                data.FreeMatrix();
            };
            try {
                const TMatchHits hits = AMatchesOf(i);
                if (!hits.empty())
                    file->PrepareForMatching();
                for (const TMatchHit &hit : hits) {
                    const IFilePtr &other = AList[size_t(hit.Index)]->File();
                    other->PrepareForMatching();
                    // The link is stored on both sides with the same score. Grouping relies on
                    // this symmetry when it removes links and counts how many a file has left.
                    file->GetSimilarImages().AddOrSetValue(other, hit.Score);
                    other->GetSimilarImages().AddOrSetValue(file, hit.Score);
                }
            } catch (...) {
                finish();
                throw;
            }
            finish();
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to process current item while analyzing results"), e);
        }
    }
}

} // namespace

void TScanner::FindMatches(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics)
{
    FindMatchesIndexed(AList, ADataLock, AStatistics, false);
}

void TScanner::FindMatchesIndexed(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics,
                                  bool AAllPairs)
{
    const TScanSettings &settings = GetScannerSettings();
    IScanHost &host = Host();
    const auto isCanceled = [&host] { return host.CheckPaused() == ssCanceled; };
    TMatchOptions options;
    options.Threshold = settings.SimilarityThreshold;
    // The highest orientation number, not a count: 3 means orientations 0 to 3, and 0 means the
    // image only as it is.
    options.MaxOrientation = settings.EnableRotation ? 3 : 0;
    options.MasterOnly = IsMasterOnlyMode();
    options.AllPairs = AAllPairs;
    std::unique_ptr<TSignatureIndex> index;
    if (!isCanceled())
        index = TSignatureIndex::Build(AList, options, isCanceled);
    // Without an index, the slower comparison of each pair does the work. A cancel before the
    // build also leads here; the shared walk checks for it before each image, so it stops at once
    // while the scan stays canceled.
    if (!index) {
        FindMatchesPairwise(AList, ADataLock, AStatistics);
        return;
    }
    index->Start();
    RecordMatches(host, AList, ADataLock, AStatistics, [&](int i) { return index->Take(i); });
}

// Compares each image directly with all images before it, which for 1000 images means up to
// 499,500 pairs, each tried in up to four orientations.
void TScanner::FindMatchesPairwise(TImageDataList &AList, QMutex &ADataLock, TScanStatistics &AStatistics)
{
    const TScanSettings &settings = GetScannerSettings();
    const int threshold = settings.SimilarityThreshold;
    const int k = settings.EnableRotation ? 3 : 0;
    const bool masterOnly = IsMasterOnlyMode();
    IScanHost &host = Host();
    RecordMatches(host, AList, ADataLock, AStatistics, [&](int i) {
        const TImageData &data = *AList[size_t(i)];
        TMatchHits hits;
        // An image without a signature has nothing to compare.
        if (!data.HasSignature())
            return hits;
        // The orientations of image i are fetched once, ahead of the inner loop, and reused for
        // each earlier image.
        std::vector<TSignMatrix> matrices;
        for (int a = 0; a <= k; ++a)
            matrices.push_back(data.GetWaveletMatrix(a));
        const bool master = data.File()->GetMaster();
        for (int j = i - 1; j >= 0; --j) {
            // Leaves only the inner loop: the hits found so far for image i are still returned and
            // recorded.
            if (host.CheckPaused() == ssCanceled)
                break;
            const TImageData &other = *AList[size_t(j)];
            // In master-only mode a pair counts only when exactly one of its two files is a
            // master.
            if (!other.HasSignature() || (masterOnly && other.File()->GetMaster() == master))
                continue;
            for (const TSignMatrix &matrix : matrices) {
                const int score = CompareImages(matrix, other, k);
                // The first orientation to reach the threshold settles the pair. With a threshold
                // of 75 and scores of 70, 80 and 95, the recorded score is 80.
                if (score >= threshold) {
                    hits.push_back({j, score});
                    break;
                }
            }
        }
        return hits;
    });
}

// --- grouping ----------------------------------------------------------------

void TScanEngine::RemoveSingles(TImageDataList &AList)
{
    // Decided from the last item down (the order of the log lines), then
    // compacted in one pass, keeping the order of the rest.
    std::vector<bool> drop(AList.size(), false);
    for (size_t i = AList.size(); i-- > 0;) {
        try {
            const IFilePtr &file = AList[i]->File();
            if (file->GetSimilarImages().IsEmpty()) {
                drop[i] = true;
            } else {
                file->SetFlag(false);
            }
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Remove singles: "), e);
            // A file that could not be checked is dropped as well, so that the grouping steps do
            // not meet it.
            drop[i] = true;
        }
    }
    size_t kept = 0;
    // The write position never passes the read position, so no undecided item is overwritten. With
    // items 1 and 3 dropped out of four, item 2 moves to slot 1 and the list shrinks to two.
    for (size_t i = 0; i < AList.size(); ++i)
        if (!drop[i])
            AList[kept++] = std::move(AList[i]);
    AList.resize(kept);
}

namespace {

// Each file, from the last group head down, claims the files of its map that
// no other file depends on alone; the rest are unlinked from it.
void ClaimDuplicates(TImageDataList &AList, bool AMasterOnly)
{
    // Expects the list sorted by CompareGroupHeads, so the strongest heads, at the back, claim
    // first. Example: A matches B and C, and B also matches D. B goes first: it gives up A,
    // because C has no match but A, and claims D. Then A claims C, which leaves two groups and no
    // file without one.
    for (size_t idx = AList.size(); idx-- > 0;) {
        const IFilePtr &head = AList[idx]->File();
        if (AMasterOnly && !head->GetMaster())
            continue;
        // A copy, because the loop removes entries from the head's own map while it runs.
        const std::vector<TSimilarImages::Entry> snapshot = head->GetSimilarImages().ToArray();
        for (auto e = snapshot.rbegin(); e != snapshot.rend(); ++e) {
            const IFilePtr &member = e->first;
            TSimilarImages &theirs = member->GetSimilarImages();
            // The head is taken out first, so the test below looks only at the member's other
            // matches. A count of 1 there means that file has nobody but this member.
            theirs.Remove(head.get());
            const bool needed = std::any_of(theirs.begin(), theirs.end(), [](const TSimilarImages::Entry &x) {
                return x.first->GetSimilarImages().Count() == 1;
            });
            if (!needed) {
                member->SetOriginal(head);
                // A claimed member disappears from all maps but its head's, so no second head can
                // claim it. Its own empty map makes the next RemoveSingles drop it from the list,
                // while the head's map still holds the file.
                for (const auto &x : theirs.ToArray())
                    x.first->GetSimilarImages().Remove(member.get());
                theirs.Clear();
            } else {
                head->GetSimilarImages().Remove(member.get());
            }
        }
    }
}

// One group from the last image of the list: its best candidate becomes the
// original of the others. The image leaves the list.
void FormGroup(TImageDataList &AList, TFileList &AFiles, TFilePairs &APairs, TScanStatistics &AStatistics,
               QMutex &ADataLock, bool AMasterOnly)
{
    // Held by value, because the list entry it comes from is removed at the end.
    const IFilePtr head = AList.back()->File();
    {
        QMutexLocker lock(&ADataLock);
        ++AStatistics.Current;
        try {
            AStatistics.CurrentFile = head;
            AStatistics.CurrentPath = head->GetFileName();
        } catch (...) {
            AStatistics.CurrentFile.reset();
            AStatistics.CurrentPath.clear();
        }
    }
    // The head joins its own candidates with a score of 0 as a marker, since it has no similarity
    // to itself.
    std::vector<std::pair<IFilePtr, int>> items{{head, 0}};
    for (const auto &e : head->GetSimilarImages())
        items.push_back(e);
    head->GetSimilarImages().Clear();
    SortBy(items, ComparePairCandidates);

    const IFilePtr original = items.front().first;
    // Masters sort first, so in master-only mode a first candidate that is no master means the
    // group has none. Such a group is not output, but its head still leaves the list.
    if (!AMasterOnly || original->GetMaster()) {
        original->SetOriginal(nullptr);
        // The original may be a former member, so its map is rebuilt here. Scores were measured
        // against the head: if head H has M1 at 80 and M2 at 90, and M1 becomes the original, M1
        // gets H at 80 and M2 at 90.
        original->GetSimilarImages().Clear();
        AFiles.push_back(original);
        for (size_t m = 1; m < items.size(); ++m) {
            const auto &[member, similarity] = items[m];
            member->SetOriginal(original);
            // 0 stands for the head itself: it takes the best candidate's value.
            original->GetSimilarImages().AddOrSetValue(member, similarity == 0 ? items.front().second : similarity);
            // An original is followed directly by its duplicates in the file list.
            AFiles.push_back(member);
            APairs.emplace_back(original, member);
        }
    }
    AList.pop_back();
}

} // namespace

void TScanner::CreateGroups(TImageDataList &AList, TFileList &AFiles, TFilePairs &APairs,
                            TScanStatistics &AStatistics, QMutex &ADataLock)
{
    const bool masterOnly = IsMasterOnlyMode();
    TScanEngine::RemoveSingles(AList);
    WriteLog(QStringLiteral("Total valid files with at least one duplicate: ") + QString::number(AList.size()));
    // The best heads go to the end, because both claiming and forming groups work from the back.
    SortBy(AList, [](const TImageDataPtr &a, const TImageDataPtr &b) { return CompareGroupHeads(*a, *b); });
    ClaimDuplicates(AList, masterOnly);
    // Claimed members now have empty maps and leave the list, so only group heads remain.
    TScanEngine::RemoveSingles(AList);
    // Each call removes exactly one entry from the back, whether or not it outputs a group, so the
    // loop ends.
    while (!AList.empty())
        FormGroup(AList, AFiles, APairs, AStatistics, ADataLock, masterOnly);
    AList.shrink_to_fit();
    AFiles.shrink_to_fit();
    APairs.shrink_to_fit();
}

// --- comparers ---------------------------------------------------------------

int CompareProcessedImages(const TImageData &A, const TImageData &B)
{
    const bool ma = A.File()->GetMaster(), mb = B.File()->GetMaster();
    if (ma != mb)
        return ma ? -1 : 1;
    return CompareLowerNames(A.File()->GetFileName(), B.File()->GetFileName());
}

// Ascending order for a list read from the back: masters last, and among equals the file with more
// matches later.
int CompareGroupHeads(const TImageData &A, const TImageData &B)
{
    const IFilePtr &fa = A.File(), &fb = B.File();
    if (fa->GetMaster() != fb->GetMaster())
        return fa->GetMaster() ? 1 : -1;
    if (const int c = Sign(fa->GetSimilarImages().Count() - fb->GetSimilarImages().Count()))
        return c;
    return CompareFoldedNames(fa->GetFileName(), fb->GetFileName());
}

// Best candidate first: a master, then the larger image area, the larger file, the higher score.
// An image of 6000 x 4000 goes ahead of one of 4000 x 3000.
int ComparePairCandidates(const std::pair<IFilePtr, int> &A, const std::pair<IFilePtr, int> &B)
{
    const IFilePtr &fa = A.first, &fb = B.first;
    if (fa->GetMaster() != fb->GetMaster())
        return fa->GetMaster() ? -1 : 1;
    // 64-bit: the area of a very large image must not wrap to a negative number.
    const QSize sa = fa->GetImageSize(), sb = fb->GetImageSize();
    if (const int c = Sign(qint64(sb.width()) * sb.height() - qint64(sa.width()) * sa.height()))
        return c;
    if (const int c = Sign(fb->GetFileSize() - fa->GetFileSize()))
        return c;
    // The head's marker score of 0 puts it behind a member with the same area and file size.
    if (const int c = Sign(qint64(B.second) - A.second))
        return c;
    // Negated, so on a full tie the later name wins: "b.jpg" comes before "a.jpg".
    return -CompareFoldedNames(fa->GetFileName(), fb->GetFileName());
}

// Higher similarity first, then the names of the originals, then of the duplicates. A pair whose
// score is not in the original's map counts as 0 and sorts behind those with a positive score.
int CompareResultPairs(const TFilePair &A, const TFilePair &B)
{
    int sa = 0, sb = 0;
    if (!A.first->GetSimilarImages().TryGetValue(A.second.get(), sa))
        sa = 0;
    if (!B.first->GetSimilarImages().TryGetValue(B.second.get(), sb))
        sb = 0;
    if (sa != sb)
        return sa > sb ? -1 : 1;
    if (const int c = CompareLowerNames(A.first->GetFileName(), B.first->GetFileName()))
        return c;
    return CompareLowerNames(A.second->GetFileName(), B.second->GetFileName());
}

int CompareResultFiles(const IFilePtr &A, const IFilePtr &B)
{
    // Null entries go to the end, and two of them are equal.
    if (!A || !B)
        return A ? -1 : B ? 1 : 0;
    const bool oa = A->GetOriginal() != nullptr, ob = B->GetOriginal() != nullptr;
    if (oa != ob)
        return oa ? 1 : -1;
    // Two duplicates compare as equal, so their existing order survives only in a stable sort.
    if (oa)
        return 0;
    // An original is weighed by its whole group: 5 MB with duplicates of 4 MB and 3 MB counts as
    // 12 MB and comes before a group of 10 MB.
    auto total = [](const IFilePtr &f) {
        qint64 size = f->GetFileSize();
        for (const auto &e : f->GetSimilarImages())
            size += e.first->GetFileSize();
        return size;
    };
    if (const int c = Sign(total(B) - total(A)))
        return c;
    return CompareLowerNames(A->GetFileName(), B->GetFileName());
}
