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

#include <immintrin.h>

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
inline __attribute__((always_inline)) void AtLeastOf(const uint64_t *ASlab, const uint32_t *ARows, int ACount,
                                                  int AOverlap, uint64_t *AOut)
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
    const TLaneGroup out = counter.AtLeast(AOverlap);
    std::memcpy(AOut, &out, sizeof out);
}

} // namespace

// The same counters with AVX-512's three-input logic: a full adder is two
// instructions (sum and majority) where plain vector operations take five,
// and the adders are most of the work of matching a large scan.
#define QF_AVX512_INLINE __attribute__((target("avx512f"), always_inline)) inline

namespace {

QF_AVX512_INLINE void CarrySave512(__m512i &AHigh, __m512i &ALow, __m512i A, __m512i B)
{
    const __m512i low = ALow;
    ALow = _mm512_ternarylogic_epi64(low, A, B, 0x96);   // a ^ b ^ c
    AHigh = _mm512_ternarylogic_epi64(low, A, B, 0xE8);  // at least two of a, b, c
}

QF_AVX512_INLINE __m512i Row512(const uint64_t *ASlab, uint32_t AOffset)
{
    return _mm512_loadu_si512(ASlab + AOffset);
}

template <int Q>
struct TLaneCounter512 {
    __m512i Ones, Twos, Fours, Eights;
    __m512i High[Q > 0 ? Q : 1];
    __m512i Full;

    // Every count 0: no constructor, which would be built without AVX-512.
    QF_AVX512_INLINE void Clear()
    {
        Ones = Twos = Fours = Eights = Full = _mm512_setzero_si512();
        for (__m512i &h : High)
            h = Ones;
    }

    QF_AVX512_INLINE void AddSixteens(__m512i ACarry)
    {
#pragma GCC unroll 8
        for (int q = 0; q < Q; ++q) {
            const __m512i next = _mm512_and_si512(High[q], ACarry);
            High[q] = _mm512_xor_si512(High[q], ACarry);
            ACarry = next;
        }
        Full = _mm512_or_si512(Full, ACarry);
    }
    QF_AVX512_INLINE void Add(__m512i ARow)
    {
        __m512i *low[4] = {&Ones, &Twos, &Fours, &Eights};
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            const __m512i next = _mm512_and_si512(*low[p], ARow);
            *low[p] = _mm512_xor_si512(*low[p], ARow);
            ARow = next;
        }
        AddSixteens(ARow);
    }
    QF_AVX512_INLINE __m512i AddEight(const uint64_t *ASlab, const uint32_t *ARows)
    {
        __m512i twosA, twosB, foursA, foursB, eights;
        CarrySave512(twosA, Ones, Row512(ASlab, ARows[0]), Row512(ASlab, ARows[1]));
        CarrySave512(twosB, Ones, Row512(ASlab, ARows[2]), Row512(ASlab, ARows[3]));
        CarrySave512(foursA, Twos, twosA, twosB);
        CarrySave512(twosA, Ones, Row512(ASlab, ARows[4]), Row512(ASlab, ARows[5]));
        CarrySave512(twosB, Ones, Row512(ASlab, ARows[6]), Row512(ASlab, ARows[7]));
        CarrySave512(foursB, Twos, twosA, twosB);
        CarrySave512(eights, Fours, foursA, foursB);
        return eights;
    }
    QF_AVX512_INLINE void Add16(const uint64_t *ASlab, const uint32_t *ARows)
    {
        const __m512i eightsA = AddEight(ASlab, ARows);
        const __m512i eightsB = AddEight(ASlab, ARows + 8);
        __m512i sixteens;
        CarrySave512(sixteens, Eights, eightsA, eightsB);
        AddSixteens(sixteens);
    }
    // One plane of the comparison with the overlap, from the highest down.
    QF_AVX512_INLINE static void Compare(__m512i &AGreater, __m512i &AEqual, __m512i APlane, bool ABit)
    {
        if (ABit) {
            AEqual = _mm512_and_si512(AEqual, APlane);
        } else {
            AGreater = _mm512_ternarylogic_epi64(AGreater, AEqual, APlane, 0xF8);  // a | (b & c)
            AEqual = _mm512_ternarylogic_epi64(AEqual, APlane, APlane, 0x30);  // a & ~b
        }
    }
    QF_AVX512_INLINE __m512i AtLeast(int AValue) const
    {
        __m512i greater = _mm512_setzero_si512();
        __m512i equal = _mm512_set1_epi64(-1);
#pragma GCC unroll 8
        for (int q = Q - 1; q >= 0; --q)
            Compare(greater, equal, High[q], (AValue >> (q + 4)) & 1);
        Compare(greater, equal, Eights, (AValue >> 3) & 1);
        Compare(greater, equal, Fours, (AValue >> 2) & 1);
        Compare(greater, equal, Twos, (AValue >> 1) & 1);
        Compare(greater, equal, Ones, AValue & 1);
        return _mm512_ternarylogic_epi64(Full, greater, equal, 0xFE);  // a | b | c
    }
};

template <int Q>
QF_AVX512_INLINE __m512i AtLeastOf512(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AOverlap)
{
    TLaneCounter512<Q> counter;
    counter.Clear();
    int r = 0;
    for (; r + 16 <= ACount; r += 16)
        counter.Add16(ASlab, ARows + r);
    for (; r < ACount; ++r)
        counter.Add(Row512(ASlab, ARows[r]));
    return counter.AtLeast(AOverlap);
}

} // namespace

__attribute__((target("avx512f"))) bool ImagesInAtLeastAvx512(const uint64_t *ASlab, const uint32_t *ARows,
                                                             int ACount, int AOverlap, uint64_t *AOut)
{
    __m512i out;
    switch (std::bit_width(unsigned(AOverlap) >> 4)) {
    case 0: out = AtLeastOf512<0>(ASlab, ARows, ACount, AOverlap); break;
    case 1: out = AtLeastOf512<1>(ASlab, ARows, ACount, AOverlap); break;
    case 2: out = AtLeastOf512<2>(ASlab, ARows, ACount, AOverlap); break;
    case 3: out = AtLeastOf512<3>(ASlab, ARows, ACount, AOverlap); break;
    default: out = AtLeastOf512<4>(ASlab, ARows, ACount, AOverlap); break;
    }
    _mm512_storeu_si512(AOut, out);
    return _mm512_test_epi64_mask(out, out) != 0;
}

#undef QF_AVX512_INLINE

// The portable kernel, built for AVX2 too and chosen at load time
// (sanitizer builds keep the generic version only: see QF_NO_TARGET_CLONES
// in CMakeLists.txt).
#if defined(QF_NO_TARGET_CLONES)
#define QF_AT_LEAST_CLONES
#else
#define QF_AT_LEAST_CLONES __attribute__((target_clones("avx2", "default")))
#endif

QF_AT_LEAST_CLONES bool ImagesInAtLeastPortable(const uint64_t *ASlab, const uint32_t *ARows, int ACount,
                                                int AOverlap, uint64_t *AOut)
{
    // Q planes of weight 16 hold AOverlap / 16.
    switch (std::bit_width(unsigned(AOverlap) >> 4)) {
    case 0: AtLeastOf<0>(ASlab, ARows, ACount, AOverlap, AOut); break;
    case 1: AtLeastOf<1>(ASlab, ARows, ACount, AOverlap, AOut); break;
    case 2: AtLeastOf<2>(ASlab, ARows, ACount, AOverlap, AOut); break;
    case 3: AtLeastOf<3>(ASlab, ARows, ACount, AOverlap, AOut); break;
    default:
        static_assert(kMaxPrefixOverlap >> 4 < 16, "four planes of weight 16 hold the largest overlap");
        AtLeastOf<4>(ASlab, ARows, ACount, AOverlap, AOut);
        break;
    }
    uint64_t any = 0;
    for (int w = 0; w < 8; ++w)
        any |= AOut[w];
    return any != 0;
}

namespace {

using TAtLeastKernel = bool (*)(const uint64_t *, const uint32_t *, int, int, uint64_t *);
// Chosen once, as the signature index chooses its bound: a plain check of
// the processor, no version resolver.
const TAtLeastKernel AtLeastKernel = __builtin_cpu_supports("avx512f") ? ImagesInAtLeastAvx512
                                                                       : ImagesInAtLeastPortable;

} // namespace

bool ImagesInAtLeast(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AOverlap, uint64_t *AOut)
{
    return AtLeastKernel(ASlab, ARows, ACount, AOverlap, AOut);
}
