#pragma once

// A real-time checker for tests. While checkRealtime() runs its body on a thread, any heap
// allocation or release, mutex lock, condition-variable signal or blocking system call made on
// that thread is recorded as a violation. The calls are interposed in the test program itself,
// so they are seen in every library it loads, the plug-in module included.

#include <string>

namespace vey::test
{

/** Whether this build can check (sanitizer builds own the allocator, so they cannot). */
bool realtimeCheckAvailable();

/** What a checked stretch of code did that real-time code must not. */
struct RealtimeReport
{
    int violations = 0;
    std::string first; // the first forbidden call's name
};

/** Runs `body` on the calling thread with the check armed. With `allocationsOnly`, locks and
    system calls are allowed: for code that the framework wraps in its own callback lock. */
template <typename Body>
RealtimeReport checkRealtime (Body&& body, bool allocationsOnly = false);

//==============================================================================
void armRealtimeCheck (bool allocationsOnly);
RealtimeReport disarmRealtimeCheck();

template <typename Body>
RealtimeReport checkRealtime (Body&& body, bool allocationsOnly)
{
    armRealtimeCheck (allocationsOnly);
    body();
    return disarmRealtimeCheck();
}

} // namespace vey::test
