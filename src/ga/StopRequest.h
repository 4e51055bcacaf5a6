// Whether a long step should end early and return what it has: asked by a
// generation's evaluations, refinements, the chance background, the screen
// and the finish at bounded intervals of their work (one evaluation, or one
// row of spots), so that a request takes effect within a fraction of a
// second at any picture size. It reads an atomic, so a request may be set
// from any thread or a signal handler; a default one is never requested.
#pragma once

#include <atomic>

// Called on the working thread at every check of a request that has one:
// it may set the flag from other sources, and a window that searches on
// its own thread serves its events there, as the key that stops comes
// through them.
class StopPoll {
public:
    virtual void poll() = 0;

protected:
    ~StopPoll() = default;
};

class StopRequest {
public:
    constexpr StopRequest() = default;
    // Requested once `flag` is set; `poll`, when given, is called first at
    // every check. Both must outlive the request.
    constexpr explicit StopRequest(const std::atomic<bool> *flag, StopPoll *poll = nullptr)
        : flag(flag)
        , poller(poll)
    {
    }

    bool requested() const
    {
        if (poller != nullptr)
            poller->poll();
        return flag != nullptr && flag->load(std::memory_order_relaxed);
    }

private:
    const std::atomic<bool> *flag = nullptr;
    StopPoll *poller = nullptr;
};
