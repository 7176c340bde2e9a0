#pragma once
// The window search of the fragment search: the 64-bit DCT hash of a region
// and of every window of the same size inside another image.
//
// Window scaling. A region or window of W x H pixels is reduced to the
// 32 x 32 surface the DCT hash needs by box binning on the pixel grid: hash
// pixel (i, j) is the mean of the whole source pixels in columns
// floor(i*W/32) .. floor((i+1)*W/32)-1 and rows floor(j*H/32) ..
// floor((j+1)*H/32)-1, each colour channel rounded to a byte (halves to
// even). A side shorter than 32 pixels gives cells of one pixel (column
// floor(i*W/32)), i.e. nearest-pixel enlargement. Box binning is an exact
// area mean without interpolation, so the hash of a window is an integer
// function of its pixels, and every window of an image is built from a few
// precomputed box-mean images instead of a copy and a rescale per position.
// The method fixes the hash values: the source region and the targets must
// both go through it (ResampleForHash is the one definition; the search
// reproduces it bit for bit).

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

constexpr int FragmentHashSide = 32;

// The region reduced to 32 x 32 (ARGB32_Premultiplied) by box binning.
// An empty region gives a null image.
QImage ResampleForHash(const QImage &ARegion);
// ComputeDctHash of ResampleForHash(ARegion); 0 for an empty region.
uint64_t ComputeRegionHash(const QImage &ARegion);

// The similarity of a window to the region by the Hamming distance of their
// hashes: 0 -> 100, 1 -> 95, 2 -> 90, 3 -> 87, 4 -> 83, 5 -> 80, 6 -> 77,
// 7 -> 75, 8 -> 70, 9 -> 65; 10 or more is no hit (0).
int FragmentScoreForDistance(int ADistance);

// Hashes every window of one size inside one image, in the order of the
// search: columns (x) outer, rows (y) inner, every position at which the
// window lies wholly inside the image. Build once per image; not shared
// between threads.
class TFragmentWindowSearch {
public:
    TFragmentWindowSearch(const QImage &AImage, int AWindowWidth, int AWindowHeight);
    ~TFragmentWindowSearch();
    TFragmentWindowSearch(const TFragmentWindowSearch &) = delete;
    TFragmentWindowSearch &operator=(const TFragmentWindowSearch &) = delete;

    // Number of window positions across and down (0 when the window does
    // not fit).
    int Columns() const;
    int Rows() const;

    // The score of the first window (in search order) whose hash lies
    // within distance 9 of ASourceHash, or 0 when none does. AProceed is
    // asked before every column and before every row of a column; when it
    // answers false the search is abandoned and the result is empty.
    // AAfterColumn, when given, runs after each finished column.
    std::optional<int> FindFirstHit(uint64_t ASourceHash, const std::function<bool()> &AProceed,
                                    const std::function<void()> &AAfterColumn = {});

    // Hash of the window at (AX, AY); for checks of the search machinery.
    uint64_t HashAt(int AX, int AY);

private:
    struct TData;
    std::unique_ptr<TData> D;
};
