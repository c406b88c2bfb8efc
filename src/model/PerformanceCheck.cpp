// STAND-IN until the quality levels land (see PerformanceCheck.h).
#include "model/PerformanceCheck.h"

#include "Engine.h"

bool PerformanceCheck::enabled = false;

void PerformanceCheck::qualityRaise() {
    if (Engine::instance) Engine::instance->setQuality(Engine::QUALITY + 1);
}

void PerformanceCheck::qualityLower() {
    if (Engine::instance) Engine::instance->setQuality(Engine::QUALITY - 1);
}
