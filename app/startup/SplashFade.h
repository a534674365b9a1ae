#pragma once

// The splash's opacity over time, apart from any window or timer so that the
// whole sequence can be stepped through: fade in by 15 (of 255) every tick,
// hold, fade out by 10 every tick. Opacity runs 0, 15, ... 255, then 255,
// 245, ... 5, and the splash is done.

class SplashFade {
  public:
    enum class Phase { FadeIn, Hold, FadeOut, Done };

    static constexpr int kTickMs = 30;
    static constexpr int kHoldMs = 2000;
    static constexpr int kFadeInStep = 15;
    static constexpr int kFadeOutStep = 10;
    static constexpr int kOpaque = 255;

    Phase phase() const { return phase_; }
    // The opacity to show now, 0 to 255.
    int opacity() const { return opacity_; }

    // One tick of the fade timer; nothing happens during the hold or once done.
    void Tick();
    // The hold time has run out: the fade-out begins.
    void EndHold();
    // A click on the splash jumps ahead: a fade-in to the (full) hold, a hold
    // straight to the fade-out.
    void Click();

  private:
    void StartHold();

    Phase phase_ = Phase::FadeIn;
    int opacity_ = 0;
    int next_ = 0;  // the value the next tick shows
};
