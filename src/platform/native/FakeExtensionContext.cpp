/*
 * Calls are recorded and answered at once on the caller's stack, while status reports wait in the
 * main-thread queue. Fixed and computed answers share one table of functions, so a call needs a
 * single lookup.
 */
#include "platform/native/FakeExtensionContext.h"

#include "platform/MainThreadQueue.h"

namespace platform::native {

NativeValue FakeExtensionContext::call(const std::string& FUNCTION, const NativeList& ARGUMENTS) {
    // A disposed context answers null and leaves the call out of the record.
    if (_disposed) return {};
    _calls.push_back({FUNCTION, ARGUMENTS});
    auto it = _answers.find(FUNCTION);
    return it == _answers.end() ? NativeValue() : it->second(ARGUMENTS);
}

void FakeExtensionContext::answer(const std::string& FUNCTION, NativeValue VALUE) {
    // The value is wrapped in a function that ignores its arguments; a later answer for the same
    // name replaces it.
    _answers[FUNCTION] = [VALUE](const NativeList&) { return VALUE; };
}

void FakeExtensionContext::answer(const std::string& FUNCTION, Answer ANSWER) {
    _answers[FUNCTION] = std::move(ANSWER);
}

void FakeExtensionContext::emitStatus(const std::string& CODE, const std::string& LEVEL) {
    std::weak_ptr<int> alive = _alive;
    MainThreadQueue::instance().post([this, alive, event = StatusEvent{CODE, LEVEL}] {
        // The weak pointer is tested first: once it has expired the context is gone, and _disposed
        // can no longer be read.
        if (alive.expired() || _disposed) return;
        signalStatus.dispatch(event);
    });
}

std::vector<FakeExtensionContext::Call> FakeExtensionContext::callsOf(const std::string& FUNCTION) const {
    std::vector<Call> out;
    for (const Call& call : _calls)
        if (call.function == FUNCTION) out.push_back(call);
    return out;
}

// A call of "f" with "a" and true prints as f["a",true].
std::ostream& operator<<(std::ostream& OUT, const FakeExtensionContext::Call& CALL) {
    return OUT << CALL.function << NativeValue(CALL.arguments).toString();
}

} // namespace platform::native
