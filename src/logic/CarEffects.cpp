/*
 * Hands out the installed effects, or a shared silent object without one.
 */
#include "logic/CarEffects.h"

namespace {
CarEffects silent;
CarEffects* installed = nullptr;
} // namespace

CarEffects& CarEffects::instance() {
    return installed ? *installed : silent;
}

void CarEffects::setInstance(CarEffects* EFFECTS) {
    installed = EFFECTS;
}
