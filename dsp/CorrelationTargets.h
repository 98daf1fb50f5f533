#pragma once

// Which kernels this build compiles, for the kernels' own source files. The wide kernels need
// x86-64 and GCC's or Clang's per-file target flags; VEY_PLAIN_KERNEL builds the library with no
// vector code at all, as a compiler without vector extensions (MSVC) would.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(VEY_PLAIN_KERNEL)
#define VEY_CORRELATION_WIDE_KERNELS 1
#else
#define VEY_CORRELATION_WIDE_KERNELS 0
#endif

#if (defined(__GNUC__) || defined(__clang__)) && ! defined(VEY_PLAIN_KERNEL)
#define VEY_CORRELATION_VECTOR_EXTENSIONS 1
#else
#define VEY_CORRELATION_VECTOR_EXTENSIONS 0
#endif
