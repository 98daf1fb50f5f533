/*
 * Puts its own versions of allocator, lock, wait and I/O calls in front of the C library's; they
 * forward each call and, while a check is armed, count it. Arming clears the count, the replaced
 * functions report to record, and disarming returns the count with the name of the first call
 * counted. This state is thread-local, so arming, the code under test and disarming have to run on
 * one thread. Where the replacement is not compiled in, the count stays 0, so callers need
 * realtimeCheckAvailable to tell that from a real result.
 */
#include "tests/RealtimeGuard.h"

#include <cstddef> // defines __GLIBC__ where it applies

// Sanitizers replace the allocator themselves, so their builds do not interpose.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEY_REALTIME_CHECK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse the call, even
// after a defined() check on the same line.
#define VEY_REALTIME_CHECK 0
#endif
#endif
#if ! defined(VEY_REALTIME_CHECK) && defined(__linux__) && defined(__GLIBC__)
// glibc is required because the allocator versions below forward to its __libc_ entry points.
#define VEY_REALTIME_CHECK 1
#endif
#ifndef VEY_REALTIME_CHECK
#define VEY_REALTIME_CHECK 0
#endif

#if VEY_REALTIME_CHECK
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#endif

namespace vey::test
{

namespace
{
// Plain thread-local words: touching them allocates nothing and calls nothing.
thread_local int armed = 0; // 0 off, 1 everything, 2 allocations only
thread_local int violationCount = 0;
// Points at the caller's string literal; copying the name could allocate in the middle of a check.
thread_local const char* firstName = nullptr;
} // namespace

#if VEY_REALTIME_CHECK
namespace
{
// Mode 2 lets calls that are not allocations through uncounted. Only the first violation sets the
// name: malloc followed by free gives a count of 2 and the name malloc.
void record (const char* name, bool isAllocation)
{
    if (armed == 0 || (armed == 2 && ! isAllocation))
        return;
    if (violationCount++ == 0)
        firstName = name;
}

// RTLD_NEXT finds the next definition after this one in the search order, so the result is the
// library's function and not the replacement itself.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace
#endif

bool realtimeCheckAvailable() { return VEY_REALTIME_CHECK; }

void armRealtimeCheck (bool allocationsOnly)
{
    violationCount = 0;
    firstName = nullptr;
    // Set last, so the check starts only once the old count and name are gone.
    armed = allocationsOnly ? 2 : 1;
}

RealtimeReport disarmRealtimeCheck()
{
    // Disarmed first, so nothing that building the report calls is counted. With no violation the
    // name is an empty string, not a null pointer.
    armed = 0;
    return { violationCount, firstName != nullptr ? firstName : "" };
}

} // namespace vey::test

#if VEY_REALTIME_CHECK
//==============================================================================
// The interposed calls. glibc's own entry points serve the allocator; the rest are found with
// dlsym (RTLD_NEXT) on first use, which happens before any check is armed.
using vey::test::next;
using vey::test::record;

extern "C"
{
    // Forwarding to these needs no lookup. dlsym may allocate, which would lead straight back into
    // the function doing the lookup.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        record ("malloc", true);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        record ("calloc", true);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        record ("realloc", true);
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        // Freeing a null pointer does nothing, so it is not counted.
        if (pointer != nullptr)
            record ("free", true);
        __libc_free (pointer);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        record ("aligned_alloc", true);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        record ("memalign", true);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        record ("posix_memalign", true);
        *result = __libc_memalign (alignment, size);
        // This function returns its error code instead of setting errno. A null result counts as
        // success when size is 0.
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }

// The real function is looked up on first use; a constant-initialised static needs no guard
// (a guard could itself lock), and looking it up twice from two threads finds the same address.
#define VEY_INTERPOSE(returnType, name, parameters, arguments)                                                         \
    returnType name parameters                                                                                         \
    {                                                                                                                  \
        static returnType (*real) parameters = nullptr;                                                                \
        if (real == nullptr)                                                                                           \
            real = next<returnType (*) parameters> (#name);                                                            \
        record (#name, false);                                                                                         \
        return real arguments;                                                                                         \
    }

    // Each use defines a function with the library's own signature, and its name serves both as
    // the lookup key and in the report. The lookup runs before record, and all of these are marked
    // as not being allocations.
    VEY_INTERPOSE (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
    VEY_INTERPOSE (int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
    VEY_INTERPOSE (int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
    VEY_INTERPOSE (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
    VEY_INTERPOSE (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
    VEY_INTERPOSE (int, pthread_cond_signal, (pthread_cond_t * c), (c))
    VEY_INTERPOSE (int, pthread_cond_broadcast, (pthread_cond_t * c), (c))
    VEY_INTERPOSE (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
    VEY_INTERPOSE (int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
                   (c, m, t))
    VEY_INTERPOSE (int, sem_wait, (sem_t * s), (s))
    VEY_INTERPOSE (int, sem_post, (sem_t * s), (s))
    VEY_INTERPOSE (ssize_t, read, (int fd, void* buffer, size_t count), (fd, buffer, count))
    VEY_INTERPOSE (ssize_t, write, (int fd, const void* buffer, size_t count), (fd, buffer, count))
    VEY_INTERPOSE (int, poll, (struct pollfd * fds, nfds_t count, int timeout), (fds, count, timeout))
    VEY_INTERPOSE (int, select, (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t), (n, r, w, e, t))
    VEY_INTERPOSE (int, nanosleep, (const struct timespec* t, struct timespec* left), (t, left))
    VEY_INTERPOSE (int, clock_nanosleep, (clockid_t c, int flags, const struct timespec* t, struct timespec* left),
                   (c, flags, t, left))
    VEY_INTERPOSE (int, usleep, (useconds_t microseconds), (microseconds))
    VEY_INTERPOSE (int, sched_yield, (), ())

    long syscall (long number, ...)
    {
        static long (*real) (long, long, long, long, long, long, long) = nullptr;
        if (real == nullptr)
            real = next<long (*) (long, long, long, long, long, long, long)> ("syscall");
        record ("syscall", false);
        va_list arguments;
        va_start (arguments, number);
        // A variadic call cannot be passed on as it is, so the arguments are read out and handed
        // over as longs. Six is the most a Linux system call takes.
        long a[6];
        for (auto& value : a)
            value = va_arg (arguments, long);
        va_end (arguments);
        return real (number, a[0], a[1], a[2], a[3], a[4], a[5]);
    }
}
#endif
