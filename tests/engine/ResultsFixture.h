#pragma once
// A small result set of two overlapping groups for the result-list and
// selection tests, in list order O1 D1 D2 O2 D3 D4:
//
//   O1 /a/IMG_0001.jpg         300 B  50000x50000  day 0   Keywords (empty)
//     D1 /b/IMG_0001 (1).jpg   300 B  40000x40000  day 0           (100 %)
//     D2 /c/Copy of IMG_0001.jpg 200 B 50000x50000 day 1            (90 %)
//   O2 /a/sunset.jpg           500 B   2000x1000   day 5
//     D3 /b/sunset.jpg         400 B   1000x1000   day 3   Title    (95 %)
//     D4 /b/sunset-2.jpg       500 B   2000x1000   day 3   Artist   (80 %)
//
// D2 is a duplicate of O1 whose own similar-image map holds D3 (85 %), so the
// group met from D2 overlaps the second group. Pixel areas of the first
// group exceed the 32-bit range.

#include "engine/uScanEngine.h"
#include "support/FakeScanner.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>

namespace resultsfixture {

// A test file with a pixel size and EXIF texts.
class TFixtureFile : public TTestFile {
public:
    using TTestFile::TTestFile;
    QSize GetImageSize() override { return FSize; }
    void SetImageSize(int AWidth, int AHeight) { FSize = QSize(AWidth, AHeight); }
    // The thread that last marked the file for the filter.
    void SetHiddenByFilter(bool AValue) override
    {
        FilterThread = QThread::currentThread();
        TTestFile::SetHiddenByFilter(AValue);
    }
    std::atomic<QThread *> FilterThread{nullptr};
};
using TFixtureFilePtr = std::shared_ptr<TFixtureFile>;

constexpr int O1 = 0, D1 = 1, D2 = 2, O2 = 3, D3 = 4, D4 = 5;

inline QDateTime Day(int ADay) { return QDateTime(QDate(2024, 3, 1).addDays(ADay), QTime(10, 0)); }

struct TResultsFixture {
    std::vector<TFixtureFilePtr> Files;
    TFilePairs Pairs;

    TResultsFixture() = default;
    TResultsFixture(const TResultsFixture &) = default;
    TResultsFixture &operator=(const TResultsFixture &) = default;
    // The files hold each other through their links (originals, similar
    // images), so they would never go: the last holder breaks the links.
    // Files still held elsewhere (an engine's lists, a view, another copy of
    // this fixture) are left to that holder, which breaks them itself.
    ~TResultsFixture()
    {
        if (HeldOnlyHere())
            for (const auto &f : Files)
                BreakFileLinks(f);
    }

    // Whether nothing but this fixture - its list, its pairs and the files'
    // links to each other - holds any of its files.
    bool HeldOnlyHere() const
    {
        std::map<const IFile *, long> inner;
        for (const auto &f : Files)
            ++inner[f.get()];
        for (const auto &[original, duplicate] : Pairs) {
            ++inner[original.get()];
            ++inner[duplicate.get()];
        }
        for (const auto &f : Files) {
            for (const auto &g : Files)
                if (f->OriginalIs(g.get()))
                    ++inner[g.get()];
            for (const auto &[similar, value] : f->GetSimilarImages())
                ++inner[similar.get()];
        }
        for (const auto &f : Files)
            if (f.use_count() > inner[f.get()])
                return false;
        return !Files.empty();
    }

    TFixtureFile &operator[](int i) const { return *Files[size_t(i)]; }
    IFilePtr Ptr(int i) const { return Files[size_t(i)]; }

    TFileList List() const { return TFileList(Files.begin(), Files.end()); }

    // One character per file in list order, '1' where the test holds.
    QString Mask(const std::function<bool(IFile &)> &ATest) const
    {
        QString mask;
        for (const auto &f : Files)
            mask += ATest(*f) ? QLatin1Char('1') : QLatin1Char('0');
        return mask;
    }
    QString Checked() const
    {
        return Mask([](IFile &f) { return f.GetIsChecked(); });
    }
    void Apply(const QString &AMask, const std::function<void(IFile &, bool)> &ASet) const
    {
        for (int i = 0; i < AMask.size() && i < int(Files.size()); ++i)
            ASet(*Files[size_t(i)], AMask[i] == QLatin1Char('1'));
    }
};

// With AReversedFirstGroup the first original meets its duplicates in the
// other order (D2 before D1).
inline TResultsFixture MakeResults(bool AReversedFirstGroup = false)
{
    struct TFileRow {
        const char *Path;
        qint64 Size;
        int Width, Height, Day;
        const char *ExifKey;
    };
    const TFileRow specs[] = {
        {"/a/IMG_0001.jpg", 300, 50000, 50000, 0, "Keywords"},
        {"/b/IMG_0001 (1).jpg", 300, 40000, 40000, 0, nullptr},
        {"/c/Copy of IMG_0001.jpg", 200, 50000, 50000, 1, nullptr},
        {"/a/sunset.jpg", 500, 2000, 1000, 5, nullptr},
        {"/b/sunset.jpg", 400, 1000, 1000, 3, "Title"},
        {"/b/sunset-2.jpg", 500, 2000, 1000, 3, "Artist"},
    };
    TResultsFixture r;
    for (const TFileRow &s : specs) {
        auto f = std::make_shared<TFixtureFile>(QString::fromUtf8(s.Path));
        f->SetFileSize(s.Size);
        f->SetImageSize(s.Width, s.Height);
        f->SetModified(Day(s.Day));
        f->SetValid(true);
        if (s.ExifKey)
            f->GetExifInfo().insert(QString::fromUtf8(s.ExifKey), s.ExifKey == QByteArray("Keywords")
                                                                      ? QString()
                                                                      : QStringLiteral("x"));
        r.Files.push_back(f);
    }
    auto link = [&](int original, int duplicate, int similarity) {
        r.Ptr(duplicate)->SetOriginal(r.Ptr(original));
        r.Ptr(original)->GetSimilarImages().AddOrSetValue(r.Ptr(duplicate), similarity);
        r.Pairs.push_back({r.Ptr(original), r.Ptr(duplicate)});
    };
    if (AReversedFirstGroup) {
        link(O1, D2, 90);
        link(O1, D1, 100);
    } else {
        link(O1, D1, 100);
        link(O1, D2, 90);
    }
    link(O2, D3, 95);
    link(O2, D4, 80);
    r[D2].GetSimilarImages().AddOrSetValue(r.Ptr(D3), 85);
    return r;
}

inline void Load(TScanEngine &AEngine, const TResultsFixture &AResults)
{
    AEngine.SetResults(AResults.List(), AResults.Pairs);
}

// Paths of a list of files, for readable comparisons.
inline QStringList Paths(const TFileList &AFiles)
{
    QStringList paths;
    for (const IFilePtr &f : AFiles)
        paths << f->GetFileName();
    return paths;
}

inline QStringList Paths(const TFilePairs &APairs)
{
    QStringList paths;
    for (const TFilePair &p : APairs)
        paths << p.first->GetFileName() + QStringLiteral(" > ") + p.second->GetFileName();
    return paths;
}

} // namespace resultsfixture
