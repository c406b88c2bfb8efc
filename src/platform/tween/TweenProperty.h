#pragma once
#include <functional>
#include <type_traits>

namespace platform::tween {

// One numeric property a tween drives. Going through a getter and a setter (rather than a raw field) lets
// a sprite's `x` or `scale` setter mark the sprite dirty on every step.
class TweenProperty {
public:
    std::function<double()> get;
    std::function<void(double)> set;

    // A plain numeric field; the field must outlive the tween (kill the tweens of its owner in destroy()).
    template <class FIELD_TYPE>
    requires std::is_arithmetic_v<FIELD_TYPE>
    static TweenProperty of(FIELD_TYPE& FIELD) {
        FIELD_TYPE* field = &FIELD;
        return {[field] { return static_cast<double>(*field); },
                [field](double VALUE) { *field = static_cast<FIELD_TYPE>(VALUE); }};
    }

    // A getter/setter pair of an object, e.g. TweenProperty::of(sprite, &GPUSprite::getScale,
    // &GPUSprite::setScale).
    template <class OWNER, class GET_RESULT, class SET_ARG>
    static TweenProperty of(OWNER* OBJECT, GET_RESULT (OWNER::*GETTER)() const,
                            void (OWNER::*SETTER)(SET_ARG)) {
        return {[OBJECT, GETTER] { return static_cast<double>((OBJECT->*GETTER)()); },
                [OBJECT, SETTER](double VALUE) {
                    (OBJECT->*SETTER)(static_cast<std::remove_cvref_t<SET_ARG>>(VALUE));
                }};
    }
};

// A property and the value a tween takes it to (or, for a from-tween, starts it at).
struct TweenValue {
    TweenProperty property;
    double value = 0.0;
};

} // namespace platform::tween
