// The bit table test of the hashed windows, eight text positions at a time with the vector
// units. Each function is compiled for its instruction set alone and called only when the CPU
// has it; the hashes are exactly those of the plain path (the full 64-bit product).
#include "mail/qbTermMatcherWindows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QB_WIDE_WINDOWS 1
#endif
#if defined(QB_WIDE_WINDOWS) && defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from a deliberately undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

#ifdef QB_WIDE_WINDOWS

// A shuffle that gives two 16-byte lanes holding the same 16 text bytes the 8-byte windows at
// positions 2l and 2l + 1 (l = firstLane and firstLane + 1), one in each 64-bit half.
__attribute__((target("avx2"))) __m256i pickPairs(int firstLane)
{
    alignas(32) unsigned char pick[32];
    for (int lane = 0; lane < 2; ++lane) {
        for (int j = 0; j < 8; ++j) {
            pick[16 * lane + j] = static_cast<unsigned char>(2 * (firstLane + lane) + j);
            pick[16 * lane + 8 + j] = static_cast<unsigned char>(2 * (firstLane + lane) + 1 + j);
        }
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(pick));
}

struct WideProbe {
    const unsigned char* p;
    const uint16_t* bloom;
    uint64_t bloomMask;
    uint64_t mask;
    uint64_t multiplier;
    const uint16_t* twoBits;
};

// For each set of hits of eight positions (a byte), where each hit is in the set's order.
struct HitOrder {
    alignas(8) unsigned char lane[256][8];
    constexpr HitOrder() : lane{}
    {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned n = 0;
            for (unsigned j = 0; j < 8; ++j) {
                if (m & (1u << j)) lane[m][n++] = static_cast<unsigned char>(j);
            }
        }
    }
};
constexpr HitOrder kHitOrder;

// Four positions from a 16-byte load at p (positions 2 * firstLane to 2 * firstLane + 3 after
// p): a bit each when both of the window's bits are set. The product's low 64 bits from its
// 32-bit halves.
__attribute__((target("avx2"))) inline unsigned testFourAvx2(const unsigned char* p, __m256i pick, __m256i mask,
                                                             __m256i mLow, __m256i mHigh, __m256i bloomMask,
                                                             const int* bloom, const int* twoBits)
{
    const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i key = _mm256_and_si256(_mm256_shuffle_epi8(bytes, pick), mask);
    const __m256i cross =
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(key, 32), mLow), _mm256_mul_epu32(key, mHigh));
    const __m256i h = _mm256_add_epi64(_mm256_mul_epu32(key, mLow), _mm256_slli_epi64(cross, 32));
    const __m128i words = _mm256_i64gather_epi32(bloom, _mm256_and_si256(_mm256_srli_epi64(h, 40), bloomMask), 2);
    const __m128i bits = _mm256_i64gather_epi32(twoBits, _mm256_srli_epi64(h, 57), 2);
    const __m128i missing = _mm_and_si128(_mm_andnot_si128(words, bits), _mm_set1_epi32(0xFFFF));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(missing, _mm_setzero_si128()))));
}

__attribute__((target("avx2"))) size_t testAvx2(const WideProbe& w, size_t from, size_t to, uint32_t* out)
{
    const unsigned char* const p = w.p;
    const auto* bloom = reinterpret_cast<const int*>(w.bloom);
    const auto* twoBits = reinterpret_cast<const int*>(w.twoBits);
    const __m256i pickLow = pickPairs(0);
    const __m256i pickHigh = pickPairs(2);
    const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(w.mask));
    const __m256i mLow = _mm256_set1_epi64x(static_cast<long long>(w.multiplier));
    const __m256i mHigh = _mm256_set1_epi64x(static_cast<long long>(w.multiplier >> 32));
    const __m256i bloomMask = _mm256_set1_epi64x(static_cast<long long>(w.bloomMask));
    const __m256i step = _mm256_set1_epi32(8);
    __m256i offsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    size_t count = 0;
    for (size_t i = from; i < to; i += 8) {
        const unsigned hits = testFourAvx2(p + i, pickLow, mask, mLow, mHigh, bloomMask, bloom, twoBits) |
                              testFourAvx2(p + i, pickHigh, mask, mLow, mHigh, bloomMask, bloom, twoBits) << 4;
        // Hits are common in text like the terms: written without a branch.
        const __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kHitOrder.lane[hits]));
        const __m256i order = _mm256_cvtepu8_epi32(lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(offsets, order));
        count += static_cast<size_t>(__builtin_popcount(hits));
        offsets = _mm256_add_epi32(offsets, step);
    }
    return count;
}

__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) size_t testAvx512(const WideProbe& w, size_t from,
                                                                                size_t to, uint32_t* out)
{
    const unsigned char* const p = w.p;
    const uint16_t* const bloom = w.bloom;
    const __m512i pick = _mm512_inserti64x4(_mm512_castsi256_si512(pickPairs(0)), pickPairs(2), 1);
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(w.mask));
    const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(w.multiplier));
    const __m512i bloomMask = _mm512_set1_epi64(static_cast<long long>(w.bloomMask));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    // The pairs of bits by their number, in registers: 32 in each.
    __m512i pairs[4];
    for (int r = 0; r < 4; ++r) pairs[r] = _mm512_loadu_si512(w.twoBits + 32 * r);
    const __m512i upperHalf = _mm512_set1_epi64(64);
    const __m256i step = _mm256_set1_epi32(8);
    __m256i offsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    size_t count = 0;
    for (size_t i = from; i < to; i += 8) {
        const __m512i bytes = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        const __m512i h = _mm512_mullo_epi64(_mm512_and_si512(_mm512_shuffle_epi8(bytes, pick), mask), multiplier);
        const __m256i words = _mm512_i64gather_epi32(_mm512_and_si512(_mm512_srli_epi64(h, 40), bloomMask), bloom, 2);
        const __m512i which = _mm512_srli_epi64(h, 57);
        const __m512i lower = _mm512_permutex2var_epi16(pairs[0], which, pairs[1]);
        const __m512i upper = _mm512_permutex2var_epi16(pairs[2], which, pairs[3]);
        const __mmask8 inUpper = _mm512_test_epi64_mask(which, upperHalf);
        const __m256i bits = _mm512_cvtepi64_epi32(_mm512_mask_blend_epi64(inUpper, lower, upper));
        // Hits are common in text like the terms: written without a branch.
        const __mmask8 hits = _mm256_testn_epi32_mask(_mm256_andnot_si256(words, bits), low16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_maskz_compress_epi32(hits, offsets));
        count += static_cast<size_t>(__builtin_popcount(hits));
        offsets = _mm256_add_epi32(offsets, step);
    }
    return count;
}

#endif

TqbTermWindows::TPath widestSupported()
{
    using TPath = TqbTermWindows::TPath;
    if (TqbTermWindows::Supported(TPath::Avx512)) return TPath::Avx512;
    if (TqbTermWindows::Supported(TPath::Avx2)) return TPath::Avx2;
    return TPath::Plain;
}

}  // namespace

std::atomic<TqbTermWindows::TPath> TqbTermWindows::path_{widestSupported()};

bool TqbTermWindows::Supported(TPath path)
{
#ifdef QB_WIDE_WINDOWS
    __builtin_cpu_init();  // may run before the constructors that would do it
    switch (path) {
    case TPath::Plain: return true;
    case TPath::Avx2: return __builtin_cpu_supports("avx2");
    case TPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return path == TPath::Plain;
#endif
}

bool TqbTermWindows::UsePath(TPath path)
{
    if (!Supported(path)) return false;
    path_.store(path, std::memory_order_relaxed);
    return true;
}

size_t TqbTermWindows::test(TPath path, const unsigned char* p, size_t from, size_t to, const Group& g,
                            uint32_t* out) const
{
#ifdef QB_WIDE_WINDOWS
    if (path == TPath::Avx512 || path == TPath::Avx2) {
        const WideProbe w{p, bloom_.data(), bloomMask_, g.mask, g.multiplier, kTwoBits};
        return path == TPath::Avx512 ? testAvx512(w, from, to, out) : testAvx2(w, from, to, out);
    }
#endif
    return testPlain(p, from, to, g, out);
}
