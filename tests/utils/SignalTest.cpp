#include "utils/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* freeLog = nullptr;
void freeOnValue(int VALUE) {
    freeLog->push_back("free" + std::to_string(VALUE));
}
void freeNoValue() {
    freeLog->push_back("free");
}

struct Receiver {
    std::vector<std::string> calls;
    void onValue(int VALUE) { calls.push_back("v" + std::to_string(VALUE)); }
    void onNothing() { calls.push_back("n"); }
};

struct Sprite {
    std::string name;
};

} // namespace

// Screen handlers without parameters join signals that carry the sprite that fired.
TEST(Signal, ListenerWithoutParametersIsCalledWithoutValues) {
    Signal<Sprite*, int> signal;
    std::vector<std::string> calls;
    signal.add([&] { calls.push_back("bare"); });
    signal.add([&](Sprite* S, int N) { calls.push_back(S->name + std::to_string(N)); });
    Receiver receiver;
    signal.add(&receiver, &Receiver::onNothing);
    Sprite sprite{"car"};
    signal.dispatch(&sprite, 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"bare", "car7"}));
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"n"}));
}

// The same function bound to the same object, or the same free function, is one listener.
TEST(Signal, IdentityOfMembersFreeFunctionsAndHandles) {
    std::vector<std::string> log;
    freeLog = &log;
    Signal<int> signal;
    Receiver a, b;
    signal.add(&a, &Receiver::onValue);
    signal.add(&a, &Receiver::onValue);
    signal.add(&b, &Receiver::onValue);
    signal.add(&a, &Receiver::onNothing);
    signal.add(&freeOnValue);
    signal.add(freeOnValue);
    auto handle = signal.add([&](int V) { log.push_back("lambda" + std::to_string(V)); });
    signal.add(handle);
    EXPECT_EQ(signal.numListeners(), 5u);

    signal.dispatch(1);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"v1", "n"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"v1"}));
    EXPECT_EQ(log, (std::vector<std::string>{"free1", "lambda1"}));

    signal.remove(&a, &Receiver::onValue);
    signal.remove(freeOnValue);
    signal.remove(handle);
    EXPECT_EQ(signal.numListeners(), 2u);
    signal.dispatch(2);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"v1", "n", "n"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(log.size(), 2u);

    // A listener never registered is returned and changes nothing.
    auto stranger = signal.remove(&freeNoValue);
    EXPECT_TRUE(stranger == SignalListener<int>(&freeNoValue));
    EXPECT_EQ(signal.numListeners(), 2u);
    freeLog = nullptr;
}

TEST(Signal, MixingAddAndAddOnceIsRefusedWithItsMessage) {
    struct Case {
        bool firstOnce, secondOnce;
        const char* error; // nullptr: accepted once
    };
    const Case cases[] = {
        {true, false,
         "You cannot addOnce() then add() the same listener without removing the relationship first."},
        {false, true,
         "You cannot add() then addOnce() the same listener without removing the relationship first."},
        {false, false, nullptr},
        {true, true, nullptr},
    };
    for (const Case& c : cases) {
        Signal<> signal;
        Receiver r;
        auto reg = [&](bool ONCE) {
            if (ONCE)
                signal.addOnce(&r, &Receiver::onNothing);
            else
                signal.add(&r, &Receiver::onNothing);
        };
        reg(c.firstOnce);
        if (c.error) {
            try {
                reg(c.secondOnce);
                ADD_FAILURE() << c.error;
            } catch (const IllegalOperationError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            reg(c.secondOnce);
        }
        EXPECT_EQ(signal.numListeners(), 1u);
        signal.dispatch();
        signal.dispatch();
        EXPECT_EQ(r.calls.size(), c.firstOnce ? 1u : 2u);
        // After remove the relationship is gone and the other kind is accepted.
        signal.remove(&r, &Receiver::onNothing);
        reg(!c.firstOnce);
        EXPECT_EQ(signal.numListeners(), 1u);
    }
}

// One dispatch re-enters the signal while listeners come and go; every dispatch calls exactly the listeners
// that were registered when it began, and a once-listener answers one call only.
TEST(Signal, NestedDispatchWithOnceListenersAndChangesDuringDispatch) {
    Signal<int> signal;
    std::vector<std::string> calls;
    auto note = [&](const std::string& NAME, int V) { calls.push_back(NAME + ":" + std::to_string(V)); };

    Signal<int>::Listener late, removedLater, added, once, selfRenewing;
    late = SignalListener<int>([&](int V) { note("late", V); });
    removedLater = SignalListener<int>([&](int V) { note("removedLater", V); });
    added = SignalListener<int>([&](int V) { note("added", V); });
    selfRenewing = SignalListener<int>([&](int V) {
        note("selfRenewing", V);
        signal.addOnce(selfRenewing);
    });

    signal.add([&](int V) {
        note("first", V);
        if (V == 1) {
            signal.remove(removedLater);
            signal.add(added);
            signal.dispatch(2); // nested
        }
    });
    once = signal.addOnce([&](int V) {
        note("once", V);
        // first, selfRenewing, late, added: the once-listener has already left the list.
        EXPECT_EQ(signal.numListeners(), 4u);
    });
    signal.addOnce(selfRenewing);
    signal.add(removedLater);
    signal.add(late);

    signal.dispatch(1);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "first:1",
                         // nested: removedLater is gone and added is in, both changed before it began
                         "first:2", "once:2", "selfRenewing:2", "late:2", "added:2",
                         // the outer dispatch resumes over its own snapshot: once was used by the nested one,
                         // the old selfRenewing registration too; removedLater is still called by it.
                         "removedLater:1", "late:1"}));
    calls.clear();
    signal.dispatch(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:3", "late:3", "added:3", "selfRenewing:3"}));
    calls.clear();
    signal.dispatch(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:4", "late:4", "added:4", "selfRenewing:4"}));
}

TEST(Signal, RemoveAllDuringDispatchLetsTheDispatchFinish) {
    Signal<> signal;
    std::vector<int> calls;
    signal.add([&] {
        calls.push_back(1);
        signal.removeAll();
    });
    signal.add([&] { calls.push_back(2); });
    signal.dispatch();
    EXPECT_EQ(signal.numListeners(), 0u);
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// An error raised by a listener ends the dispatch; once-listeners already called stay removed.
TEST(Signal, ErrorFromListenerEndsDispatchAndSignalStaysUsable) {
    Signal<int> signal;
    std::vector<std::string> calls;
    signal.addOnce([&](int) { calls.push_back("once"); });
    signal.add([&](int V) {
        calls.push_back("thrower");
        if (V == 1) throw std::runtime_error("boom");
    });
    signal.add([&](int) { calls.push_back("after"); });
    EXPECT_THROW(signal.dispatch(1), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "thrower"}));
    EXPECT_EQ(signal.numListeners(), 2u);
    calls.clear();
    signal.dispatch(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"thrower", "after"}));
}

TEST(Signal, NullListenersAreIgnored) {
    Signal<int> signal;
    void (*none)(int) = nullptr;
    Receiver* nobody = nullptr;
    signal.add(none);
    signal.add(nobody, &Receiver::onValue);
    signal.add(std::function<void(int)>());
    EXPECT_EQ(signal.numListeners(), 0u);
    signal.dispatch(1);
}
