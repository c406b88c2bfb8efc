#pragma once
// A one-shot call after a delay in seconds of wall-clock time (the platform timer, not the frame count, so it
// keeps its time while the frame loop stands still). A delay of 0 calls at once, inside the constructor.
// Whoever holds a DelayCall that outlives its target must destroy() it; the destructor does too.
#include "platform/TimerService.h"

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

class DelayCall {
public:
    // With no function, or a negative or NaN time, logs "Illegeal DelayCall" and never calls.
    DelayCall(double TIME, std::function<void()> ON_CALL);
    // ON_CALL is called with ARGS, kept until the call.
    template <typename F, typename... A>
    requires(sizeof...(A) > 0 && std::is_invocable_v<F&, A&...>) DelayCall(double TIME, F ON_CALL, A... ARGS)
        : DelayCall(TIME, std::function<void()>(
                              [f = std::move(ON_CALL), args = std::make_tuple(std::move(ARGS)...)]() mutable {
                                  std::apply(f, args);
                              })) {}
    ~DelayCall();
    // The call and its arguments belong to one timer: no copies, and no moves that would leave it behind.
    DelayCall(const DelayCall&) = delete;
    DelayCall& operator=(const DelayCall&) = delete;

    // Stops the timer (a pending call is cancelled) and drops the function and its arguments.
    void destroy();
    bool isPending() const;

private:
    std::shared_ptr<std::function<void()>> _onCall;
    platform::TimerService::TimerId _timer = 0;
};
