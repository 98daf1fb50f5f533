#pragma once

#include <vector>

namespace vey::correlation
{

/** Carries every lag's correlation sum forward over a chunk of newly arrived window samples.

    A window of kWindowLength samples arrives in chunks, each call taking samples first to
    end - 1: the first call starts at 0, each later one where the last ended, and the call whose
    end is kWindowLength completes the window. For every lag from minLag to maxLag inclusive and
    every sample j >= lag, the window's calls together add window[j - lag] * window[j] to that
    lag's running sum in increasing j, each product rounded to double before it is added, exactly
    as the plain in-order loop adds them, so that after the last call each sum is the correlation
    of its lag. A kernel may leave a call's last few terms of a lag to the next call (the next
    call takes them before its own); so only the completed window's sums are defined. The kernels
    differ only in how many lags they carry at once, never in the order within a lag, so all of
    them give the same bits; one window's calls all go to one kernel.

    sums[lag - minLag] holds lag `lag`'s sum, zero before the window's first call. The window
    holds floats widened to double, so every product is exact and a fused multiply-add rounds
    like a multiply followed by an add; the kernels read (and ignore) up to kWindowPadding samples
    beyond both of its ends, so those must be readable. Requires 0 < minLag <= maxLag <
    kWindowLength.
*/
constexpr int kWindowLength = 2048;
constexpr int kWindowPadding = 8;

using Kernel = void (*) (const double* window, int first, int end, int minLag, int maxLag, double* sums);

/** Runs anywhere, in standard C++ alone (no vector extensions, intrinsics or compiler built-ins),
    one lag at a time: what a compiler without vector extensions (MSVC) builds. */
void plain (const double* window, int first, int end, int minLag, int maxLag, double* sums);

/** Runs on any processor: two-lane vectors in the compiler's generic form (SSE2, NEON). Where the
    compiler has no such vectors, or VEY_PLAIN_KERNEL is defined, it is the plain kernel. */
void portable (const double* window, int first, int end, int minLag, int maxLag, double* sums);

/** x86-64 with AVX2 and FMA. Only call it where avx2Available(). */
void avx2 (const double* window, int first, int end, int minLag, int maxLag, double* sums);

/** x86-64 with AVX-512 (foundation). Only call it where avx512Available(). */
void avx512 (const double* window, int first, int end, int minLag, int maxLag, double* sums);

/** Whether this processor (and its operating system) runs the wide kernels' instructions. Both
    answer on GCC, Clang and MSVC alike. */
bool avx2Available();
bool avx512Available();

/** Whether this build holds the wide kernels: GCC or Clang for x86-64, unless VEY_PLAIN_KERNEL.
    Elsewhere avx2 and avx512 stand for the portable kernel and fastest() never picks them. */
bool wideKernelsBuilt();

/** A kernel and the name the tests, the fuzzer and the benchmarks know it by. */
struct NamedKernel
{
    const char* name;
    Kernel kernel;
};

/** Every kernel that runs in this build on this processor: "plain" and "portable" always, then
    "avx2" and "avx512" where they are built and the processor has them. */
std::vector<NamedKernel> availableKernels();

/** The kernel the detector uses by default, chosen on first use for this processor. Safe to
    call at any time, static initialisation included. */
Kernel fastest();

} // namespace vey::correlation
