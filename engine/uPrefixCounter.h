#pragma once
// The candidate step of indexed matching (uSignatureIndex): for 512 images
// at once, in how many of a query's prefix rows each image's bit is set,
// and which images reach the overlap the candidates need.
//
// [any thread] A pure function over the caller's memory.

#include <cstdint>

// The largest overlap ImagesInAtLeast can ask for.
constexpr int kMaxPrefixOverlap = 255;

// Sets in AOut (8 words, one bit per image) the images whose bit is set in
// at least AAtLeast (1..kMaxPrefixOverlap) of the ACount rows: row r is the
// 8 words from ASlab + ARows[r]. Any number of rows may be given. Returns
// whether any image does.
bool ImagesInAtLeast(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AAtLeast, uint64_t *AOut);
// The two ways it is computed, with the same results: ImagesInAtLeast
// takes the AVX-512 one where the processor has it (elsewhere that one must
// not be called). Named for the tests, which check each one the processor
// can run.
bool ImagesInAtLeastAvx512(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AAtLeast, uint64_t *AOut);
bool ImagesInAtLeastPortable(const uint64_t *ASlab, const uint32_t *ARows, int ACount, int AAtLeast,
                             uint64_t *AOut);
