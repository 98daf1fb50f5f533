#pragma once

// The processor's denormal mode, read and set the same way on x86-64 (MXCSR's flush-to-zero and
// denormals-are-zero) and 64-bit ARM (FPCR's FZ); elsewhere there is no such mode to set.
#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace vey::test
{

/** Whether this processor has a flush mode these helpers can set. */
constexpr bool kHasFlushMode =
#if defined(__x86_64__) || defined(_M_X64) || (defined(__aarch64__) && defined(__GNUC__))
    true;
#else
    false;
#endif

/** Whether denormals are flushed to zero now. */
inline bool flushesDenormals()
{
#if defined(__x86_64__) || defined(_M_X64)
    return (_mm_getcsr() & 0x8040u) == 0x8040u;
#elif defined(__aarch64__) && defined(__GNUC__)
    return (__builtin_aarch64_get_fpcr() & (1u << 24)) != 0;
#else
    return false;
#endif
}

/** Flushing of denormals on or off for a scope, then the mode as it was. */
class FlushDenormals
{
public:
    explicit FlushDenormals (bool enable)
    {
#if defined(__x86_64__) || defined(_M_X64)
        saved = _mm_getcsr();
        _mm_setcsr (enable ? (saved | 0x8040u) : (saved & ~0x8040u));
#elif defined(__aarch64__) && defined(__GNUC__)
        saved = __builtin_aarch64_get_fpcr();
        __builtin_aarch64_set_fpcr (enable ? (saved | (1u << 24)) : (saved & ~(1u << 24)));
#else
        (void) enable;
#endif
    }

    ~FlushDenormals()
    {
#if defined(__x86_64__) || defined(_M_X64)
        _mm_setcsr (saved);
#elif defined(__aarch64__) && defined(__GNUC__)
        __builtin_aarch64_set_fpcr (saved);
#endif
    }

    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    unsigned saved = 0;
};

} // namespace vey::test
