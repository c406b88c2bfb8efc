#pragma once
#include "platform/native/ExtensionContext.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::native {

// A scriptable context for tests: records every call, answers from a table by function name (null for a
// function without an entry), and emits status reports through the main-thread queue, as a device does.
class FakeExtensionContext : public ExtensionContext {
public:
    struct Call {
        std::string function;
        NativeList arguments;
        bool operator==(const Call&) const = default;
    };
    using Answer = std::function<NativeValue(const NativeList& ARGUMENTS)>;

    NativeValue call(const std::string& FUNCTION, const NativeList& ARGUMENTS = {}) override;
    void dispose() override { _disposed = true; }
    bool disposed() const override { return _disposed; }

    // FUNCTION answers VALUE from now on (or what ANSWER computes from the arguments).
    void answer(const std::string& FUNCTION, NativeValue VALUE);
    void answer(const std::string& FUNCTION, Answer ANSWER);

    // Queues a report; it reaches the listeners when the main-thread queue is drained, unless the context is
    // disposed or gone by then.
    void emitStatus(const std::string& CODE, const std::string& LEVEL);

    const std::vector<Call>& calls() const { return _calls; }
    // The calls of one function, in order.
    std::vector<Call> callsOf(const std::string& FUNCTION) const;
    void clearCalls() { _calls.clear(); }

private:
    std::vector<Call> _calls;
    std::map<std::string, Answer> _answers;
    bool _disposed = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

std::ostream& operator<<(std::ostream& OUT, const FakeExtensionContext::Call& CALL);

} // namespace platform::native
