#include "utils/DelayCall.h"

#include "debug.h"

#include <cmath>

DelayCall::DelayCall(double TIME, std::function<void()> ON_CALL) {
    // NaN passes a plain "< 0" test; it is no time either.
    if (!ON_CALL || !(TIME >= 0)) {
        debug("Illegeal DelayCall");
        return;
    }
    if (TIME == 0) {
        ON_CALL();
        return;
    }
    _onCall = std::make_shared<std::function<void()>>(std::move(ON_CALL));
    std::weak_ptr<std::function<void()>> pending = _onCall;
    _timer = platform::TimerService::instance().start(TIME * 1000, [this, pending] {
        auto onCall = pending.lock();
        if (!onCall) return;
        // Ends before it calls, so the function may destroy this DelayCall or start another one.
        std::function<void()> call = std::move(*onCall);
        _onCall.reset();
        _timer = 0;
        call();
    });
}

DelayCall::~DelayCall() {
    destroy();
}

void DelayCall::destroy() {
    if (_timer) platform::TimerService::instance().cancel(_timer);
    _timer = 0;
    _onCall.reset();
}

bool DelayCall::isPending() const {
    return _onCall != nullptr;
}
