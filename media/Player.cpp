#include "media/Player.h"

#include "media/Decoder.h"
#include "media/PlayerAudio.h"
#include "media/PlayerClock.h"
#include "media/PlayerVideo.h"
#include "media/UprightFrame.h"

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace {

using Steady = std::chrono::steady_clock;

// Position reports while playing are at least this far apart.
constexpr auto kPositionInterval = std::chrono::milliseconds(100);
// How long Seek waits for its picture so that it shows at once; a seek that
// has to decode a long run of frames shows its picture when it is ready.
constexpr auto kSeekWait = std::chrono::milliseconds(50);
// Frame period when the stream does not tell its rate.
constexpr int64_t kDefaultFramePeriod = 40'000;
// While waiting for the sound to finish after the last picture.
constexpr int64_t kEndPoll = 10'000;
// After a seek (or the opening) the clock waits, at most this long, for the
// decoder to fill its queue, so that the first pictures are not late while
// a frame-threaded decoder warms up.
constexpr auto kPrerollLimit = std::chrono::milliseconds(200);
constexpr int64_t kPrerollPoll = 5'000;

enum class Mode { Closed, Playing, Paused, Stopped };

}  // namespace

struct Player::State {
    explicit State(Player* owner) : q(owner) {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, q, [this] { Tick(); });
    }

    Player* q;
    QTimer timer;
    media::PlayerClock clock;
    std::unique_ptr<media::PlayerVideo> video;
    std::unique_ptr<media::PlayerAudio> audio;

    QString fileName;
    QSize panel;
    int rotation = 0;
    int sampleAspectNum = 0;
    int sampleAspectDen = 1;
    int64_t framePeriod = kDefaultFramePeriod;

    Mode mode = Mode::Closed;
    // The next picture is the one a seek (or the opening) asked for: it is
    // shown as soon as it arrives, and the clock starts from it.
    bool landing = false;
    int64_t landingTarget = 0;
    bool stepPending = false;
    bool prerolling = false;
    Steady::time_point prerollEnd;
    // A step moved the picture while the sound stood still: the sound is
    // brought to the picture when playing resumes.
    bool audioResync = false;
    bool reportPosition = false;
    Steady::time_point lastPositionReport;
    int64_t lastShown = -1;
    bool inTick = false;
    bool tickAgain = false;
    // Bumped by everything that makes a picture being drawn stale (seek,
    // stop, close), so that a hook that runs the event loop and lands in
    // one of those is noticed when it returns.
    uint64_t epoch = 0;

    QImage picture;
    QImage shownFrame;  // the picture shown, before scaling for the panel
    int volume = kDefaultVolume;
    bool muted = false;
    VideoHook hook;
    int64_t dropped = 0;

    void Tick();
    void RunTick();
    bool Show(media::PlayerFrame& frame);
    void HandleEnd();
    void ArmTimer(int64_t microseconds);
    void StartClock();
    void StopClock();
    void Restart(int64_t target);
    void CloseQuietly();
    QImage ScaledForPanel(const QImage& image) const;
};

void Player::State::Tick() {
    // The hook and the signal handlers may run the event loop; a tick
    // arriving meanwhile is left to the one already running, which looks at
    // the queue again afterwards.
    if (inTick) {
        tickAgain = true;
        return;
    }
    inTick = true;
    do {
        tickAgain = false;
        RunTick();
    } while (tickAgain);
    inTick = false;
}

void Player::State::RunTick() {
    for (;;) {
        if (mode == Mode::Closed || mode == Mode::Stopped || !video) return;
        const int64_t front = video->FrontTime();
        if (front < 0) {
            if (video->Ended()) HandleEnd();
            // Otherwise the decoding thread calls again when a picture comes.
            return;
        }
        if (landing || stepPending) {
            const bool landed = landing;
            landing = stepPending = false;
            const uint64_t before = epoch;
            media::PlayerFrame frame = video->Pop();
            Show(frame);
            if (epoch != before) continue;
            if (landed) {
                clock.Set(std::max(landingTarget, frame.time));
                prerolling = true;
                prerollEnd = Steady::now() + kPrerollLimit;
            } else {
                clock.Set(frame.time);
                prerolling = false;  // resuming starts the clock from the stepped picture
                audioResync = audio != nullptr;
            }
            continue;
        }
        if (mode != Mode::Playing) return;
        if (prerolling) {
            if (video->Queued() < media::PlayerVideo::kQueuedFrames && !video->Ended() &&
                Steady::now() < prerollEnd) {
                ArmTimer(kPrerollPoll);
                return;
            }
            prerolling = false;
            StartClock();
        }
        const int64_t now = clock.Now();
        if (front > now) {
            ArmTimer(front - now);
            return;
        }
        if (media::SkipLatePicture(front, video->SecondTime(), now, framePeriod)) {
            video->Pop();
            ++dropped;
            continue;
        }
        media::PlayerFrame frame = video->Pop();
        Show(frame);
    }
}

bool Player::State::Show(media::PlayerFrame& frame) {
    const uint64_t before = epoch;
    if (hook) {
        try {
            hook(frame.image, frame.time);
        } catch (const std::exception& error) {
            qWarning("Error occurs OnVideoHook: %s", error.what());
            return false;
        } catch (...) {
            qWarning("Error occurs OnVideoHook: unknown error");
            return false;
        }
    }
    if (epoch != before || mode == Mode::Closed) return false;
    shownFrame = frame.image;
    picture = ScaledForPanel(frame.image);
    lastShown = frame.time;
    emit q->pictureShown(picture);
    if (epoch != before) return true;
    const Steady::time_point now = Steady::now();
    if (reportPosition ||
        (mode == Mode::Playing && now - lastPositionReport >= kPositionInterval)) {
        reportPosition = false;
        lastPositionReport = now;
        emit q->positionChanged(frame.time);
    }
    return true;
}

void Player::State::HandleEnd() {
    if (landing) {
        // The seek found nothing to show (past a stream that cannot be read
        // further): the clock starts from the target anyway.
        landing = false;
        clock.Set(landingTarget);
        if (mode == Mode::Playing) StartClock();
    }
    if (mode != Mode::Playing) return;
    if (prerolling) {
        // Everything there is came in: nothing left to wait for.
        prerolling = false;
        StartClock();
    }
    const int64_t end = std::max<int64_t>(lastShown, 0) + framePeriod;
    const int64_t now = clock.Now();
    if (now >= end && (!audio || audio->Drained())) {
        // The end of the file: stopped, back at the start, the file kept.
        q->Stop();
        return;
    }
    ArmTimer(std::clamp<int64_t>(end - now, 1000, kEndPoll));
}

void Player::State::ArmTimer(int64_t microseconds) {
    timer.start(static_cast<int>((microseconds + 999) / 1000));
}

void Player::State::StartClock() {
    clock.SetRunning(true);
    if (audio) audio->SetPlaying(true);
}

void Player::State::StopClock() {
    if (audio) audio->SetPlaying(false);
    clock.SetRunning(false);
}

// Everything goes to `target`; the picture there shows when it arrives.
void Player::State::Restart(int64_t target) {
    ++epoch;
    timer.stop();
    StopClock();
    clock.Set(target);
    if (audio) audio->Seek(target);
    video->Seek(target);
    landing = true;
    landingTarget = target;
    prerolling = false;
    stepPending = false;
    audioResync = false;
}

void Player::State::CloseQuietly() {
    ++epoch;
    timer.stop();
    audio.reset();
    video.reset();
    mode = Mode::Closed;
    fileName.clear();
    picture = QImage();
    shownFrame = QImage();
    landing = stepPending = prerolling = audioResync = reportPosition = false;
    clock.SetRunning(false);
    clock.Set(0);
}

QImage Player::State::ScaledForPanel(const QImage& image) const {
    QSize size = DisplaySize(image.size(), rotation, sampleAspectNum, sampleAspectDen);
    if (!panel.isEmpty()) size = size.scaled(panel, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (size == image.size()) return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Player::Player(QObject* parent) : QObject(parent), d_(std::make_unique<State>(this)) {}

Player::~Player() {
    d_->CloseQuietly();
}

bool Player::Open(const QString& path, QSize panel) {
    State& s = *d_;
    s.CloseQuietly();
    auto decoder = std::make_unique<Decoder>();
    if (!decoder->Open(path)) return false;

    const MediaVideoFacts video = decoder->Video();
    const MediaAudioFacts audioFacts = decoder->Audio();
    const int64_t duration = decoder->File().duration;
    s.framePeriod = video.frameRateNum > 0 && video.frameRateDen > 0
                        ? int64_t{1'000'000} * video.frameRateDen / video.frameRateNum
                        : kDefaultFramePeriod;
    s.rotation = video.rotation;
    s.sampleAspectNum = video.sampleAspectNum;
    s.sampleAspectDen = video.sampleAspectDen;
    s.panel = panel;

    if (audioFacts.streamIndex >= 0) {
        // No sound device is no reason not to play: the pictures then follow
        // the wall clock.
        s.audio = std::make_unique<media::PlayerAudio>(s.clock);
        if (s.audio->Open(path, audioFacts.streamIndex, video.streamIndex)) {
            s.audio->SetVolume(s.volume);
            s.audio->SetMute(s.muted);
        } else {
            s.audio.reset();
        }
    }
    State* state = d_.get();
    s.video = std::make_unique<media::PlayerVideo>(std::move(decoder), [this, state] {
        QMetaObject::invokeMethod(
            this, [state] { state->Tick(); }, Qt::QueuedConnection);
    });

    s.fileName = path;
    s.mode = Mode::Playing;
    s.landing = true;
    s.landingTarget = 0;
    s.reportPosition = true;
    s.dropped = 0;
    s.lastShown = -1;
    s.clock.Set(0);
    emit fileOpened(duration);
    emit stateChanged(PlayerState::Play);
    return true;
}

void Player::Pause() {
    State& s = *d_;
    if (s.mode != Mode::Playing) return;
    s.mode = Mode::Paused;
    s.timer.stop();
    s.StopClock();
    emit stateChanged(PlayerState::Pause);
}

void Player::Resume() {
    State& s = *d_;
    if (s.mode != Mode::Paused && s.mode != Mode::Stopped) return;
    s.mode = Mode::Playing;
    if (!s.landing && !s.prerolling) {
        if (s.audioResync && s.audio) s.audio->Seek(s.clock.Now());
        s.audioResync = false;
        s.StartClock();
    }
    emit stateChanged(PlayerState::Resume);
    s.Tick();
}

void Player::Step() {
    State& s = *d_;
    if (s.mode != Mode::Playing && s.mode != Mode::Paused) return;
    if (s.mode == Mode::Playing) {
        s.mode = Mode::Paused;
        s.timer.stop();
        s.StopClock();
    }
    // A seek's picture still on its way is the next one anyway.
    if (!s.landing) s.stepPending = true;
    s.reportPosition = true;
    emit stateChanged(PlayerState::Step);
    s.Tick();
}

void Player::Stop() {
    State& s = *d_;
    if (s.mode != Mode::Playing && s.mode != Mode::Paused) return;
    s.mode = Mode::Stopped;
    s.Restart(0);
    emit stateChanged(PlayerState::Stop);
}

void Player::Close() {
    State& s = *d_;
    if (s.mode == Mode::Closed) return;
    const bool wasStopped = s.mode == Mode::Stopped;
    s.CloseQuietly();
    if (!wasStopped) emit stateChanged(PlayerState::Stop);
}

void Player::Seek(int64_t microseconds) {
    State& s = *d_;
    if (s.mode == Mode::Closed) return;
    const int64_t target = std::max<int64_t>(microseconds, 0);
    s.Restart(target);
    if (s.mode == Mode::Stopped) {
        // Nothing is shown while stopped; playing resumes from here.
        emit positionChanged(target);
        return;
    }
    s.reportPosition = true;
    if (s.video->WaitForFront(kSeekWait)) s.Tick();
}

QString Player::FileName() const {
    return d_->fileName;
}

bool Player::HasVideo() const {
    return d_->video != nullptr;
}

bool Player::HasAudio() const {
    return d_->audio != nullptr;
}

bool Player::IsPaused() const {
    return d_->mode == Mode::Paused || d_->mode == Mode::Stopped;
}

QImage Player::CurrentPicture() const {
    return d_->picture;
}

QImage Player::CurrentFrame() const {
    return d_->shownFrame;
}

void Player::SetVolume(int volume) {
    d_->volume = std::clamp(volume, 0, 255);
    if (d_->audio) d_->audio->SetVolume(d_->volume);
}

int Player::Volume() const {
    return d_->volume;
}

void Player::SetMute(bool mute) {
    d_->muted = mute;
    if (d_->audio) d_->audio->SetMute(mute);
}

bool Player::IsMuted() const {
    return d_->muted;
}

void Player::SetVideoHook(VideoHook hook) {
    d_->hook = std::move(hook);
}

int64_t Player::DroppedFrames() const {
    return d_->dropped;
}
