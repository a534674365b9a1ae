// The preview player over real files, real decoding and SDL's dummy audio
// driver (a device that takes the samples at the pace of real playback and
// makes no noise), with the Qt event loop delivering its signals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "media/Decoder.h"
#include "media/Player.h"
#include "media/PlayerAudio.h"
#include "media/PlayerClock.h"
#include "media/UprightFrame.h"
#include "tests/media/media_fixtures.h"

namespace {

using media_fixtures::MakeVideo;
using media_fixtures::RunTool;
using media_fixtures::ScratchPath;
using media_fixtures::VideoRecipe;

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("SDL_AUDIODRIVER", "dummy");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "player_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* const app = new QGuiApplication(argc, argv);
        (void)app;
        SetMediaLibraryMessages(false);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Runs the event loop for a while.
void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

// 2 s at 25 fps, a key frame every 12 frames and B-frames, so that seeks
// land between key frames and frames come out reordered.
VideoRecipe Clip(const QString& name, bool audio) {
    VideoRecipe r;
    r.fileName = name;
    r.videoOptions = {"-g", "12", "-bf", "2"};
    r.audio = audio;
    r.audioCodec = audio ? "aac" : "";
    return r;
}

QString Make(const VideoRecipe& recipe) {
    QString errors;
    const QString path = MakeVideo(recipe, &errors);
    EXPECT_FALSE(path.isEmpty()) << recipe.fileName.toStdString() << ": " << errors.toStdString();
    return path;
}

QString WithSound() {
    return Make(Clip("sound.mp4", true));
}
QString Silent() {
    return Make(Clip("silent.mp4", false));
}

// Everything a player reports, and what its hook saw.
struct Watch {
    struct Hooked {
        int64_t time;
        QSize size;
        QImage::Format format;
        bool uiThread;
        qint64 wallMs;  // since the watch started
    };

    explicit Watch(Player& p) : player(p) {
        wall.start();
        QObject::connect(&player, &Player::fileOpened, [this](qint64 d) { opened.push_back(d); });
        QObject::connect(&player, &Player::stateChanged,
                         [this](PlayerState s) { states.push_back(s); });
        QObject::connect(&player, &Player::positionChanged, [this](qint64 t) {
            positions.push_back(t);
            positionWallMs.push_back(wall.elapsed());
        });
        QObject::connect(&player, &Player::pictureShown, [this](const QImage& picture) {
            shown.push_back(picture.size());
            lastShown = picture;
        });
        player.SetVideoHook([this](QImage& frame, int64_t time) {
            hooked.push_back({time, frame.size(), frame.format(),
                              QThread::currentThread() == qApp->thread(), wall.elapsed()});
            lastFrame = frame.copy();
            if (onHook) onHook(frame, time);
        });
    }

    int Signals() const {
        return static_cast<int>(opened.size() + states.size() + positions.size() + shown.size());
    }
    bool Stopped() const { return !states.empty() && states.back() == PlayerState::Stop; }
    int64_t LastTime() const { return hooked.empty() ? -1 : hooked.back().time; }

    Player& player;
    QElapsedTimer wall;
    std::vector<qint64> opened;
    std::vector<PlayerState> states;
    std::vector<qint64> positions;
    std::vector<qint64> positionWallMs;
    std::vector<QSize> shown;
    std::vector<Hooked> hooked;
    QImage lastShown;
    QImage lastFrame;
    std::function<void(QImage&, int64_t)> onHook;
};

// The picture the decoder holds at `time`, upright, as the reference the
// player's pictures are compared with.
QImage ReferenceFrame(const QString& path, int64_t time) {
    Decoder decoder;
    if (!decoder.Open(path) || !decoder.Seek(time)) return {};
    return UprightFrame(decoder.CopyFrame(), decoder.Video().rotation);
}

TEST(Player, PlaysAFileToItsEndAtRealSpeedAndStopsAtTheStart) {
    struct Case {
        QString path;
        bool audio;
    };
    for (const Case& c : {Case{WithSound(), true}, Case{Silent(), false}}) {
        SCOPED_TRACE(c.path.toStdString());
        const std::vector<int64_t> times = media_fixtures::ProbeFrameTimes(c.path);
        ASSERT_EQ(times.size(), 50u);
        Decoder facts;
        ASSERT_TRUE(facts.Open(c.path));

        Player player;
        Watch watch(player);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(player.Open(c.path, QSize(400, 300)));
        ASSERT_EQ(watch.opened.size(), 1u);
        EXPECT_EQ(watch.opened[0], facts.File().duration);
        EXPECT_EQ(watch.states, std::vector<PlayerState>{PlayerState::Play});
        EXPECT_EQ(player.FileName(), c.path);
        EXPECT_TRUE(player.HasVideo());
        EXPECT_EQ(player.HasAudio(), c.audio);
        EXPECT_FALSE(player.IsPaused());

        ASSERT_TRUE(WaitFor([&] { return watch.Stopped(); }, 20000));
        const qint64 elapsed = clock.elapsed();
        // 2 s of video, on the sound's clock or the wall clock.
        EXPECT_GT(elapsed, 1000);
        EXPECT_LT(elapsed, 4000);
        EXPECT_EQ(watch.states, (std::vector<PlayerState>{PlayerState::Play, PlayerState::Stop}));
        EXPECT_EQ(player.FileName(), c.path);  // the file stays open
        EXPECT_TRUE(player.IsPaused());

        // Every frame was either shown (its hook run once, on the UI
        // thread, on the full-size picture) or counted as dropped.
        ASSERT_FALSE(watch.hooked.empty());
        EXPECT_EQ(static_cast<int64_t>(watch.hooked.size()) + player.DroppedFrames(), 50);
        EXPECT_EQ(watch.hooked.size(), watch.shown.size());
        EXPECT_EQ(watch.hooked.front().time, 0);
        for (size_t i = 0; i < watch.hooked.size(); ++i) {
            const Watch::Hooked& h = watch.hooked[i];
            EXPECT_TRUE(h.uiThread);
            EXPECT_EQ(h.size, QSize(320, 240));
            EXPECT_EQ(h.format, QImage::Format_RGB32);
            if (i > 0) {
                EXPECT_GT(h.time, watch.hooked[i - 1].time);
            }
            EXPECT_TRUE(std::find(times.begin(), times.end(), h.time) != times.end()) << h.time;
        }
        for (const QSize& size : watch.shown) EXPECT_EQ(size, QSize(400, 300));
        // The pictures follow the clock: the one at 1 s came about 1 s after
        // the first (generous bounds for a busy machine).
        const auto middle =
            std::find_if(watch.hooked.begin(), watch.hooked.end(),
                         [](const Watch::Hooked& h) { return h.time >= 1'000'000; });
        ASSERT_NE(middle, watch.hooked.end());
        const qint64 sinceFirst = middle->wallMs - watch.hooked.front().wallMs;
        EXPECT_GT(sinceFirst, 500);
        EXPECT_LT(sinceFirst, 2000);

        // Positions while playing: at least 100 ms apart, increasing.
        ASSERT_GE(watch.positions.size(), 5u);
        EXPECT_EQ(watch.positions.front(), 0);
        for (size_t i = 1; i < watch.positions.size(); ++i) {
            EXPECT_GT(watch.positions[i], watch.positions[i - 1]);
            EXPECT_GE(watch.positionWallMs[i] - watch.positionWallMs[i - 1], 95);
        }

        // Playing again after the end starts from the beginning.
        const size_t before = watch.hooked.size();
        player.Resume();
        EXPECT_EQ(watch.states.back(), PlayerState::Resume);
        EXPECT_FALSE(player.IsPaused());
        ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() > before + 2; }));
        EXPECT_EQ(watch.hooked[before].time, 0);
    }
}

TEST(Player, PauseResumeStepStopAndClose) {
    const QString path = WithSound();
    const std::vector<int64_t> times = media_fixtures::ProbeFrameTimes(path);
    ASSERT_FALSE(times.empty());
    Player player;
    Watch watch(player);
    ASSERT_TRUE(player.Open(path, QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() >= 3; }));

    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    player.Pause();  // already paused: nothing new
    EXPECT_EQ(watch.states, (std::vector<PlayerState>{PlayerState::Play, PlayerState::Pause}));
    const size_t paused = watch.hooked.size();
    Spin(300);
    EXPECT_EQ(watch.hooked.size(), paused);  // no picture while paused

    player.Resume();
    EXPECT_FALSE(player.IsPaused());
    ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() >= paused + 3; }));

    // Each step shows exactly the next picture, and pauses.
    for (int step = 0; step < 2; ++step) {
        const size_t count = watch.hooked.size();
        const int64_t previous = watch.LastTime();
        player.Step();
        EXPECT_EQ(watch.states.back(), PlayerState::Step);
        EXPECT_TRUE(player.IsPaused());
        ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() > count; }));
        Spin(150);
        ASSERT_EQ(watch.hooked.size(), count + 1);
        const auto at = std::find(times.begin(), times.end(), previous);
        ASSERT_NE(at + 1, times.end());
        EXPECT_EQ(watch.LastTime(), *(at + 1));
    }
    // Resuming after steps goes on from the stepped picture.
    const int64_t stepped = watch.LastTime();
    const size_t afterSteps = watch.hooked.size();
    player.Resume();
    ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() > afterSteps; }));
    EXPECT_GT(watch.hooked[afterSteps].time, stepped);
    EXPECT_LT(watch.hooked[afterSteps].time, stepped + 200'000);

    player.Stop();
    EXPECT_EQ(watch.states,
              (std::vector<PlayerState>{PlayerState::Play, PlayerState::Pause, PlayerState::Resume,
                                        PlayerState::Step, PlayerState::Step, PlayerState::Resume,
                                        PlayerState::Stop}));
    EXPECT_TRUE(player.IsPaused());
    EXPECT_EQ(player.FileName(), path);
    const size_t stopped = watch.hooked.size();
    Spin(200);
    EXPECT_EQ(watch.hooked.size(), stopped);  // nothing shown while stopped

    player.Close();
    EXPECT_EQ(watch.states.size(), 7u);  // already stopped: no second Stop
    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_TRUE(player.CurrentPicture().isNull());
    EXPECT_FALSE(player.HasVideo());
    EXPECT_FALSE(player.HasAudio());

    // Closing while playing reports the stop.
    ASSERT_TRUE(player.Open(path, QSize()));
    ASSERT_TRUE(WaitFor([&] { return !player.CurrentPicture().isNull(); }));
    player.Close();
    EXPECT_EQ(watch.states.back(), PlayerState::Stop);
    EXPECT_TRUE(player.CurrentPicture().isNull());
}

TEST(Player, SeekShowsTheLastPictureNotAfterTheTarget) {
    const QString path = WithSound();
    const std::vector<int64_t> t = media_fixtures::ProbeFrameTimes(path);
    ASSERT_EQ(t.size(), 50u);
    Player player;
    Watch watch(player);
    ASSERT_TRUE(player.Open(path, QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return !watch.hooked.empty(); }));
    player.Pause();

    struct Case {
        int64_t target;
        int64_t shown;
    };
    const Case cases[] = {
        {t[17] + 1, t[17]},        // between key frames, just after a frame
        {t[30] - 1, t[29]},        // just before a frame
        {t[24], t[24]},            // on a key frame
        {0, 0},                    // the start
        {t[5], t[5]},              // backwards again
        {t[49] + 500'000, t[49]},  // past the end: the last picture
        {-1'000'000, 0},           // before the start: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const size_t before = watch.hooked.size();
        player.Seek(c.target);
        ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() > before; }));
        Spin(100);
        ASSERT_EQ(watch.hooked.size(), before + 1);  // paused: just the target's picture
        EXPECT_EQ(watch.LastTime(), c.shown);
        EXPECT_EQ(watch.positions.back(), c.shown);
        EXPECT_TRUE(player.IsPaused());
        // The very picture the decoder holds for that time.
        const QImage reference = ReferenceFrame(path, c.target);
        ASSERT_FALSE(reference.isNull());
        EXPECT_TRUE(watch.lastFrame == reference);
        EXPECT_EQ(player.CurrentPicture().size(), QSize(400, 300));
    }

    // Seeking while playing goes on from the target.
    player.Resume();
    const size_t before = watch.hooked.size();
    player.Seek(t[20] + 1);
    ASSERT_TRUE(WaitFor([&] { return watch.hooked.size() > before + 3; }));
    EXPECT_EQ(watch.hooked[before].time, t[20]);
    for (size_t i = before + 1; i < watch.hooked.size(); ++i)
        EXPECT_GT(watch.hooked[i].time, watch.hooked[i - 1].time);
    EXPECT_FALSE(player.IsPaused());
}

TEST(Player, PicturesAreScaledIntoThePanelKeepingTheDisplayAspect) {
    VideoRecipe wide;
    wide.fileName = "wide.mp4";
    wide.width = 320;
    wide.height = 180;
    wide.seconds = "1";
    VideoRecipe sar;
    sar.fileName = "sar.mp4";
    sar.seconds = "1";
    sar.filter = "setsar=2/1";
    VideoRecipe rotated;
    rotated.fileName = "rotated.mp4";
    rotated.seconds = "1";
    rotated.videoCodec = "mpeg4";
    rotated.rotate = 90;

    struct Case {
        VideoRecipe recipe;
        QSize panel;
        QSize frame;    // what the hook gets
        QSize picture;  // what is shown
    };
    const Case cases[] = {
        {wide, QSize(400, 300), QSize(320, 180), QSize(400, 225)},
        {wide, QSize(), QSize(320, 180), QSize(320, 180)},
        {sar, QSize(400, 300), QSize(320, 240), QSize(400, 150)},
        {sar, QSize(), QSize(320, 240), QSize(640, 240)},
        {rotated, QSize(400, 300), QSize(240, 320), QSize(225, 300)},
        {Clip("silent.mp4", false), QSize(400, 300), QSize(320, 240), QSize(400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe.fileName.toStdString() + " in " + std::to_string(c.panel.width()) +
                     "x" + std::to_string(c.panel.height()));
        const QString path = Make(c.recipe);
        Player player;
        Watch watch(player);
        // The hook's drawing is what is shown.
        watch.onHook = [](QImage& frame, int64_t) {
            for (int y = 0; y < frame.height() / 2; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(frame.scanLine(y)), frame.width(),
                            qRgb(255, 0, 0));
        };
        ASSERT_TRUE(player.Open(path, c.panel));
        ASSERT_TRUE(WaitFor([&] { return !watch.shown.empty(); }));
        player.Pause();
        EXPECT_EQ(watch.hooked.front().size, c.frame);
        EXPECT_EQ(watch.shown.front(), c.picture);
        const QImage picture = player.CurrentPicture();
        EXPECT_EQ(picture.size(), c.picture);
        EXPECT_EQ(picture, watch.lastShown);
        EXPECT_EQ(picture.pixel(picture.width() / 2, 2), qRgb(255, 0, 0));
        EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() - 3), qRgb(255, 0, 0));
    }

    // The rotated picture is the decoded one turned upright.
    Player player;
    Watch watch(player);
    const QString path = Make(rotated);
    ASSERT_TRUE(player.Open(path, QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return !watch.hooked.empty(); }));
    player.Pause();
    EXPECT_TRUE(watch.lastFrame == ReferenceFrame(path, watch.LastTime()));
}

TEST(Player, LatePicturesAreSkippedOnlyWhenTheNextIsDueToo) {
    struct Case {
        int64_t front, second, now;
        bool skipped;
    } cases[] = {
        {400'000, 440'000, 700'000, true},   // a stall: both long due
        {400'000, -1, 700'000, false},       // nothing newer queued yet: shown late
        {400'000, 440'000, 430'000, false},  // the next one is not due yet
        {400'000, 440'000, 440'000, false},  // late by exactly one period
        {400'000, 440'000, 440'001, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(media::SkipLatePicture(c.front, c.second, c.now, 40'000), c.skipped)
            << c.front << " " << c.second << " " << c.now;
}

TEST(Player, LateFramesAreDroppedSoThePicturesCatchUp) {
    const QString path = Silent();
    Player player;
    Watch watch(player);
    // One slow picture at 0.4 s holds the UI thread for a second, long
    // enough for the decoding thread to fill its queue however busy the
    // machine is: the pictures due meanwhile are skipped.
    bool stalled = false;
    watch.onHook = [&](QImage&, int64_t time) {
        if (!stalled && time >= 400'000) {
            stalled = true;
            QThread::msleep(1000);
        }
    };
    ASSERT_TRUE(player.Open(path, QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return watch.Stopped(); }, 20000));
    EXPECT_GE(player.DroppedFrames(), 3);
    EXPECT_EQ(static_cast<int64_t>(watch.hooked.size()) + player.DroppedFrames(), 50);
    // After the stall the next in line is skipped.
    const auto slow = std::find_if(watch.hooked.begin(), watch.hooked.end(),
                                   [](const Watch::Hooked& h) { return h.time >= 400'000; });
    ASSERT_NE(slow + 1, watch.hooked.end());
    EXPECT_GT((slow + 1)->time, slow->time + 40'000);

    // Dropping counts again from the next file.
    ASSERT_TRUE(player.Open(path, QSize(400, 300)));
    EXPECT_EQ(player.DroppedFrames(), 0);
}

TEST(Player, AHookThatFailsLosesOnlyItsPicture) {
    Player player;
    Watch watch(player);
    int thrown = 0;
    watch.onHook = [&](QImage&, int64_t time) {
        if (time >= 200'000 && time < 400'000) {
            ++thrown;
            throw std::runtime_error("broken layer");
        }
    };
    ASSERT_TRUE(player.Open(Silent(), QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return watch.LastTime() >= 600'000; }));
    EXPECT_GT(thrown, 0);
    EXPECT_EQ(watch.shown.size() + thrown, watch.hooked.size());
}

TEST(Player, BadFilesAreRefusedWithoutASignal) {
    const QString garbage = media_fixtures::WriteScratchFile("garbage.mp4", QByteArray(4096, 'x'));
    const QString soundOnly = ScratchPath("sound-only.m4a");
    ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1",
                                   "-c:a", "aac", soundOnly})
                    .ok);
    Player player;
    Watch watch(player);
    // A file open before is closed by a failed open, quietly.
    ASSERT_TRUE(player.Open(Silent(), QSize(400, 300)));
    ASSERT_TRUE(WaitFor([&] { return !watch.shown.empty(); }));
    const int before = watch.Signals();
    for (const QString& path : {ScratchPath("missing.mp4"), garbage, soundOnly,
                                media_fixtures::ScratchDir().path(), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(player.Open(path, QSize(400, 300)));
        EXPECT_TRUE(player.FileName().isEmpty());
        EXPECT_FALSE(player.HasVideo());
        EXPECT_FALSE(player.HasAudio());
        EXPECT_TRUE(player.CurrentPicture().isNull());
    }
    Spin(200);
    EXPECT_EQ(watch.Signals(), before);
    // The other calls are harmless with nothing open.
    player.Pause();
    player.Resume();
    player.Step();
    player.Seek(1'000'000);
    player.Stop();
    player.Close();
    Spin(50);
    EXPECT_EQ(watch.Signals(), before);
}

TEST(Player, VolumeAndMuteAreKeptOnThePlayersScale) {
    Player player;
    EXPECT_EQ(player.Volume(), Player::kDefaultVolume);
    EXPECT_EQ(player.Volume(), 128);
    EXPECT_FALSE(player.IsMuted());
    const std::pair<int, int> volumes[] = {{-5, 0},    {0, 0},     {120, 120},
                                           {240, 240}, {255, 255}, {300, 255}};
    for (const auto& [asked, kept] : volumes) {
        player.SetVolume(asked);
        EXPECT_EQ(player.Volume(), kept) << asked;
    }
    player.SetMute(true);
    player.SetVolume(120);
    // Both stay across opening a file.
    ASSERT_TRUE(player.Open(WithSound(), QSize(400, 300)));
    EXPECT_TRUE(player.IsMuted());
    EXPECT_EQ(player.Volume(), 120);
    player.SetMute(false);
    EXPECT_FALSE(player.IsMuted());
}

// The samples handed to the device: scaled by volume / 128, clipped, and
// silent when muted. A loud sine in 16-bit PCM, so that the decoded samples
// are known exactly.
TEST(PlayerAudio, VolumeScalesAndClipsTheSamplesAndMuteSilencesThem) {
    const QString path = ScratchPath("loud.wav");
    ASSERT_TRUE(
        RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           "aevalsrc=0.9*sin(2*PI*440*t):s=44100:d=1", "-c:a", "pcm_s16le", path})
            .ok);
    media::PlayerClock clock;
    media::PlayerAudio audio(clock);
    ASSERT_TRUE(audio.Open(path, 0, -1));
    // The device stays paused: the samples are taken here instead.
    auto take = [&](int volume, bool mute) {
        audio.SetVolume(volume);
        audio.SetMute(mute);
        audio.Seek(0);
        EXPECT_TRUE(WaitFor([&] { return audio.QueuedSamples() >= 4096; }));
        std::vector<int16_t> samples(4096);
        audio.Fill(reinterpret_cast<uint8_t*>(samples.data()),
                   static_cast<int>(samples.size() * sizeof(int16_t)));
        return samples;
    };
    const std::vector<int16_t> plain = take(128, false);
    const int16_t peak = *std::max_element(plain.begin(), plain.end());
    EXPECT_NEAR(peak, 0.9 * 32767, 400);  // the sine itself, whatever the channel count
    for (int volume : {0, 64, 120, 200, 255}) {
        SCOPED_TRACE(volume);
        const std::vector<int16_t> scaled = take(volume, false);
        int clipped = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const int expected = std::clamp(plain[i] * volume / 128, -32768, 32767);
            ASSERT_EQ(scaled[i], expected) << i;
            clipped += std::abs(plain[i] * volume / 128) > 32767;
        }
        if (volume >= 200) {
            EXPECT_GT(clipped, 0);
        }
    }
    const std::vector<int16_t> muted = take(255, true);
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](int16_t s) { return s == 0; }));
}

TEST(Player, ClosingAndDestroyingWhilePlayingIsClean) {
    const QString path = WithSound();
    for (int round = 0; round < 3; ++round) {
        auto player = std::make_unique<Player>();
        int shown = 0;
        QObject::connect(player.get(), &Player::pictureShown, [&] { ++shown; });
        ASSERT_TRUE(player->Open(path, QSize(400, 300)));
        ASSERT_TRUE(WaitFor([&] { return shown >= 2 + round; }));
        if (round == 1) player->Seek(1'500'000);  // a seek still on its way
        if (round == 2) {
            ASSERT_TRUE(player->Open(Silent(), QSize(400, 300)));  // replaces the file
            EXPECT_EQ(player->FileName(), Silent());
            EXPECT_FALSE(player->HasAudio());
        }
        player.reset();
        Spin(20);  // events posted by the threads before they ended go nowhere
    }
}

}  // namespace
