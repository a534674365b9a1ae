/*
 * Advances the splash's opacity phase by phase: Tick moves only the two fades, so the hold ends
 * only through EndHold or Click.
 */
#include "app/startup/SplashFade.h"

void SplashFade::Tick() {
    switch (phase_) {
        case Phase::FadeIn:
            opacity_ = next_;
            next_ += kFadeInStep;
            // With > rather than >=, the tick after 240 still shows 255 and moves next to 270,
            // starting the hold.
            if (next_ > kOpaque) StartHold();
            break;
        case Phase::FadeOut:
            opacity_ = next_;
            next_ -= kFadeOutStep;
            if (next_ < 0) phase_ = Phase::Done;
            break;
        case Phase::Hold:
        case Phase::Done:
            break;
    }
}

void SplashFade::StartHold() {
    phase_ = Phase::Hold;
    opacity_ = kOpaque;
}

void SplashFade::EndHold() {
    if (phase_ != Phase::Hold) return;
    phase_ = Phase::FadeOut;
    next_ = kOpaque;
}

void SplashFade::Click() {
    if (phase_ == Phase::FadeIn) {
        StartHold();
    } else if (phase_ == Phase::Hold) {
        EndHold();
    }
}
