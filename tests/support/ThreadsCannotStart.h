// For a child process: makes every thread started from now on fail to
// start, as when the system has no memory left for its stack.
#pragma once

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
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

// What `body` returns, run in a child process whose threads cannot start:
// 0 for success, as the test defines; 100 when the fixture did not take;
// 128 + the signal that ended the child, SIGALRM after 60 s of a hang.
inline int statusWithoutThreads(const std::function<int()> &body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // A guard against a hang, not a measure.
        alarm(60);
        _exit(makeThreadsUnstartable() ? body() : 100);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
