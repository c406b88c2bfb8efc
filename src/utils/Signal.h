#pragma once
// The one observer type of the game. The compiler checks the value types: a dispatch takes exactly the
// signal's values, and a listener takes either all of them or none (screen handlers often ignore the sprite
// that fired). What remains for run time: every dispatch calls exactly the listeners registered when it began
// (nested dispatches too), once-listeners leave the list just before their call, add/addOnce of one listener
// may not be mixed, and a listener is registered at most once.
//
// Identity: a member function bound to an object, or a free function, is the same listener however often it
// is named, so `remove(this, &Page::onClick)` undoes `add(this, &Page::onClick)`. Any other callable (a
// lambda) gets a fresh identity; keep the returned Listener to remove it.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

// Misuse of a signal: a programming fault, raised, never logged.
class IllegalOperationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace signal_detail {
inline std::uint64_t nextHandle() {
    static std::uint64_t last = 0;
    return ++last;
}
} // namespace signal_detail

template <typename... Args> class SignalListener {
public:
    using Call = std::function<void(const Args&...)>;

    SignalListener() = default;

    // A free function taking all the values or none.
    template <typename R, typename... P>
    requires(std::is_invocable_v<R (*)(P...), const Args&...> || sizeof...(P) == 0)
        SignalListener(R (*FUNCTION)(P...)) {
        if (!FUNCTION) return;
        _key.type = typeid(FUNCTION);
        storeBytes(FUNCTION);
        if constexpr (sizeof...(P) == 0 && sizeof...(Args) != 0)
            _call = std::make_shared<const Call>([FUNCTION](const Args&...) { FUNCTION(); });
        else
            _call = std::make_shared<const Call>([FUNCTION](const Args&... VALUES) { FUNCTION(VALUES...); });
    }

    // A member function bound to an object; the object must outlive the registration (owners remove their
    // listeners in destroy()).
    template <typename T, typename M>
    requires std::is_member_function_pointer_v<M> &&
        (std::is_invocable_v<M, T*, const Args&...> || std::is_invocable_v<M, T*>)SignalListener(T* OBJECT,
                                                                                                 M METHOD) {
        if (!OBJECT || !METHOD) return;
        _key.object = static_cast<const volatile void*>(OBJECT);
        _key.type = typeid(M);
        storeBytes(METHOD);
        if constexpr (std::is_invocable_v<M, T*, const Args&...>)
            _call = std::make_shared<const Call>(
                [OBJECT, METHOD](const Args&... VALUES) { std::invoke(METHOD, OBJECT, VALUES...); });
        else
            _call = std::make_shared<const Call>(
                [OBJECT, METHOD](const Args&...) { std::invoke(METHOD, OBJECT); });
    }

    // Any other callable taking all the values or none: a handle with an identity of its own.
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, SignalListener> && !std::is_pointer_v<std::decay_t<F>> &&
             !std::is_function_v<std::remove_reference_t<F>> &&
             (std::is_invocable_v<std::decay_t<F>&, const Args&...> || std::is_invocable_v<std::decay_t<F>&>))
        SignalListener(F&& CALLABLE) {
        using C = std::decay_t<F>;
        if constexpr (std::is_constructible_v<bool, const C&>)
            if (!static_cast<bool>(CALLABLE)) return;
        _key.handle = signal_detail::nextHandle();
        _key.type = typeid(SignalListener);
        if constexpr (std::is_invocable_v<C&, const Args&...>) {
            _call = std::make_shared<const Call>(
                [f = C(std::forward<F>(CALLABLE))](const Args&... VALUES) mutable { f(VALUES...); });
        } else {
            _call = std::make_shared<const Call>(
                [f = C(std::forward<F>(CALLABLE))](const Args&...) mutable { f(); });
        }
    }

    // False for a listener made from nothing (a null function, object or callable).
    explicit operator bool() const { return _call != nullptr; }
    bool operator==(const SignalListener& OTHER) const { return _key == OTHER._key; }

    void operator()(const Args&... VALUES) const {
        if (_call) (*_call)(VALUES...);
    }

private:
    struct Key {
        const volatile void* object = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> function{};
        std::uint64_t handle = 0;
        std::type_index type = typeid(void);
        bool operator==(const Key&) const = default;
    };

    template <typename P> void storeBytes(const P& POINTER) {
        static_assert(sizeof(P) <= sizeof(Key::function), "function pointer too large for a listener key");
        std::memcpy(_key.function.data(), &POINTER, sizeof(P));
    }

    Key _key;
    std::shared_ptr<const Call> _call;
};

template <typename... Args> class Signal {
public:
    using Listener = SignalListener<Args...>;

    Signal() = default;
    // A signal's listeners belong to it: copying one would copy registrations nobody made.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Listener add(Listener LISTENER) { return registerListener(std::move(LISTENER), false); }
    template <typename T, typename M> Listener add(T* OBJECT, M METHOD) {
        return add(Listener(OBJECT, METHOD));
    }

    // Removed just before its first call.
    Listener addOnce(Listener LISTENER) { return registerListener(std::move(LISTENER), true); }
    template <typename T, typename M> Listener addOnce(T* OBJECT, M METHOD) {
        return addOnce(Listener(OBJECT, METHOD));
    }

    // A listener that is not registered is ignored.
    Listener remove(Listener LISTENER) {
        std::size_t index = indexOf(LISTENER);
        if (index == npos) return LISTENER;
        List& list = writableList();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        return LISTENER;
    }
    template <typename T, typename M> Listener remove(T* OBJECT, M METHOD) {
        return remove(Listener(OBJECT, METHOD));
    }

    // From the last registered to the first.
    void removeAll() {
        if (!_listeners || _listeners->empty()) return;
        List& list = writableList();
        while (!list.empty())
            list.pop_back();
    }

    // Calls, in registration order, exactly the listeners registered when this dispatch began. Registrations
    // and removals made meanwhile take effect from the next dispatch on. An error raised by a listener ends
    // the dispatch and reaches the caller; the signal stays usable.
    void dispatch(const Args&... VALUES) {
        if (!_listeners || _listeners->empty()) return;
        // Holding the list marks it shared, so changes during the calls copy it first (once).
        std::shared_ptr<const List> snapshot = _listeners;
        for (const std::shared_ptr<Entry>& entry : *snapshot) {
            if (entry->once) {
                // A once registration answers one call: a nested dispatch may already have used it.
                if (entry->used) continue;
                entry->used = true;
                removeEntry(entry);
            }
            entry->listener(VALUES...);
        }
    }

    std::size_t numListeners() const { return _listeners ? _listeners->size() : 0; }

    static std::vector<std::type_index> valueClasses() { return {std::type_index(typeid(Args))...}; }

private:
    struct Entry {
        Listener listener;
        bool once;
        bool used = false;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    Listener registerListener(Listener LISTENER, bool ONCE) {
        if (!LISTENER) return LISTENER;
        std::size_t index = indexOf(LISTENER);
        if (index != npos) {
            bool registeredOnce = (*_listeners)[index]->once;
            if (registeredOnce && !ONCE)
                throw IllegalOperationError(
                    "You cannot addOnce() then add() the same listener without removing "
                    "the relationship first.");
            if (!registeredOnce && ONCE)
                throw IllegalOperationError(
                    "You cannot add() then addOnce() the same listener without removing "
                    "the relationship first.");
            return LISTENER;
        }
        writableList().push_back(std::make_shared<Entry>(Entry{LISTENER, ONCE}));
        return LISTENER;
    }

    std::size_t indexOf(const Listener& LISTENER) const {
        if (!_listeners) return npos;
        for (std::size_t i = 0; i < _listeners->size(); ++i)
            if ((*_listeners)[i]->listener == LISTENER) return i;
        return npos;
    }

    void removeEntry(const std::shared_ptr<Entry>& ENTRY) {
        if (!_listeners) return;
        for (std::size_t i = 0; i < _listeners->size(); ++i) {
            if ((*_listeners)[i] == ENTRY) {
                List& list = writableList();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    // Copy on write: a list that a running dispatch holds is replaced by a copy before it changes.
    List& writableList() {
        if (!_listeners)
            _listeners = std::make_shared<List>();
        else if (_listeners.use_count() > 1)
            _listeners = std::make_shared<List>(*_listeners);
        return *_listeners;
    }

    std::shared_ptr<List> _listeners;
};
