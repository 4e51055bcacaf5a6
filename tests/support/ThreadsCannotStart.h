// For a child process: makes every thread started from now on fail to
// start, as when the system has no memory left for its stack.
#pragma once

#include <pthread.h>
#include <sys/resource.h>

#include <system_error>
#include <thread>

// ThreadSanitizer maps its shadow memory too, and stops a child that starts
// a thread after a fork of a process that had threads.
#if defined(__SANITIZE_THREAD__)
#define GAMATCH_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GAMATCH_THREAD_SANITIZER 1
#endif
#endif

// True when it took: a thread then cannot be started.
inline bool makeThreadsUnstartable()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // More than the machine's memory and swap: refused outright, where the
    // kernel does not promise all it is asked for. The sanitizer's shadow
    // memory leaves no address-space limit to set.
    pthread_attr_setstacksize(&attributes, 1ULL << 40);
#if !defined(GAMATCH_ADDRESS_SANITIZER) && !defined(GAMATCH_THREAD_SANITIZER)
    const rlimit space{4ULL << 30, 4ULL << 30};
    if (setrlimit(RLIMIT_AS, &space) != 0)
        return false;
#endif
    if (pthread_setattr_default_np(&attributes) != 0)
        return false;
    try {
        std::thread([] {}).join();
        return false;
    } catch (const std::system_error &) {
        return true;
    }
}
