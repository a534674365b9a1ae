/*
 * Holds the one shared effect settings and the filter's busy flag.
 */
#include "effects/EffectSettings.h"

EffectSettings& GlobalEffectSettings() {
    static EffectSettings settings;
    return settings;
}

std::atomic<bool> EffectFilterBusy{false};
