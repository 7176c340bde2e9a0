// Counting prefix rows per image, 512 images at once. Every image has a
// counter kept as bit planes, one bit per image in each: the low four planes
// (weights 1 to 8) are summed by carry-save adders sixteen rows at a time,
// which costs two or three vector operations a row where adding each row on
// its own costs two per plane; the carries of weight 16 go into Q more
// planes, saturating (Full) beyond what the overlap needs. The counters are
// then compared with the overlap.
#include "engine/uPrefixCounter.h"

#include <bit>
#include <cstring>

namespace {

// 512 images' bits of one row.
using TLaneGroup = uint64_t __attribute__((vector_size(64)));

// A full adder per lane: ALow + A + B = 2 AHigh + ALow afterwards.
inline __attribute__((always_inline)) void CarrySave(TLaneGroup &AHigh, TLaneGroup &ALow, TLaneGroup A, TLaneGroup B)
{
    const TLaneGroup u = ALow ^ A;
    AHigh = (ALow & A) | (u & B);
    ALow = u ^ B;
}

template <int Q>
struct TLaneCounter {
    TLaneGroup Ones = {}, Twos = {}, Fours = {}, Eights = {};
    TLaneGroup High[Q > 0 ? Q : 1] = {};
    TLaneGroup Full = {};

    // Adds lanes of weight 16.
    inline __attribute__((always_inline)) void AddSixteens(TLaneGroup ACarry)
    {
#pragma GCC unroll 8
        for (int q = 0; q < Q; ++q) {
            const TLaneGroup next = High[q] & ACarry;
            High[q] ^= ACarry;
            ACarry = next;
        }
        Full |= ACarry;
    }
    // Adds one row to the low planes.
    inline __attribute__((always_inline)) void Add(TLaneGroup ARow)
    {
        TLaneGroup carry = ARow;
        TLaneGroup *low[4] = {&Ones, &Twos, &Fours, &Eights};
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            const TLaneGroup next = *low[p] & carry;
            *low[p] ^= carry;
            carry = next;
        }
        AddSixteens(carry);
    }
    // Adds eight rows to the planes of weight 1, 2 and 4 and returns what
    // carries over into weight 8.
    inline __attribute__((always_inline)) TLaneGroup AddEight(const TLaneGroup *ARows)
    {
        TLaneGroup twosA, twosB, foursA, foursB, eights;
        CarrySave(twosA, Ones, ARows[0], ARows[1]);
        CarrySave(twosB, Ones, ARows[2], ARows[3]);
        CarrySave(foursA, Twos, twosA, twosB);
        CarrySave(twosA, Ones, ARows[4], ARows[5]);
        CarrySave(twosB, Ones, ARows[6], ARows[7]);
        CarrySave(foursB, Twos, twosA, twosB);
        CarrySave(eights, Fours, foursA, foursB);
        return eights;
    }
    // Adds sixteen rows.
    inline __attribute__((always_inline)) void Add16(const TLaneGroup *ARows)
    {
        const TLaneGroup eightsA = AddEight(ARows);
        const TLaneGroup eightsB = AddEight(ARows + 8);
        TLaneGroup sixteens;
        CarrySave(sixteens, Eights, eightsA, eightsB);
        AddSixteens(sixteens);
    }
    // The lanes whose count reaches AValue (below 16 << Q).
    inline __attribute__((always_inline)) TLaneGroup AtLeast(int AValue) const
    {
        TLaneGroup greater = {};
        TLaneGroup equal = ~TLaneGroup{};
        auto step = [&](const TLaneGroup &APlane, int ABit) {
            if ((AValue >> ABit) & 1) {
                equal &= APlane;
            } else {
                greater |= equal & APlane;
                equal &= ~APlane;
            }
        };
#pragma GCC unroll 8
        for (int q = Q - 1; q >= 0; --q)
            step(High[q], q + 4);
        step(Eights, 3);
        step(Fours, 2);
        step(Twos, 1);
        step(Ones, 0);
        return Full | greater | equal;
    }
};

template <int Q>
inline __attribute__((always_inline)) TLaneGroup AtLeastOf(const uint64_t *ASlab, const uint32_t *ARows, int ACount,
                                                        int AOverlap)
{
    TLaneCounter<Q> counter;
    TLaneGroup rows[16];
    int r = 0;
    for (; r + 16 <= ACount; r += 16) {
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k)
            std::memcpy(&rows[k], ASlab + ARows[r + k], sizeof rows[k]);
        counter.Add16(rows);
    }
    for (; r < ACount; ++r) {
        TLaneGroup row;
        std::memcpy(&row, ASlab + ARows[r], sizeof row);
        counter.Add(row);
    }
    return counter.AtLeast(AOverlap);
}

} // namespace

// Built for AVX-512 and AVX2 too, chosen at load time (sanitizer builds
// keep the generic version only: see QF_NO_TARGET_CLONES in CMakeLists.txt).
#if defined(QF_NO_TARGET_CLONES)
#define QF_AT_LEAST_CLONES
#else
#define QF_AT_LEAST_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

QF_AT_LEAST_CLONES void ImagesInAtLeast(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AOverlap,
                                        uint64_t *AOut)
{
    TLaneGroup out;
    // Q planes of weight 16 hold AOverlap / 16.
    switch (std::bit_width(unsigned(AOverlap) >> 4)) {
    case 0: out = AtLeastOf<0>(ASlab, ARows, ACount, AOverlap); break;
    case 1: out = AtLeastOf<1>(ASlab, ARows, ACount, AOverlap); break;
    case 2: out = AtLeastOf<2>(ASlab, ARows, ACount, AOverlap); break;
    case 3: out = AtLeastOf<3>(ASlab, ARows, ACount, AOverlap); break;
    default:
        static_assert(kMaxPrefixOverlap >> 4 < 16, "four planes of weight 16 hold the largest overlap");
        out = AtLeastOf<4>(ASlab, ARows, ACount, AOverlap);
        break;
    }
    std::memcpy(AOut, &out, sizeof out);
}

