// The effect window over a real one-second video: the value slider's scales
// driven with the mouse, selectors, switches, reset, OK and Cancel against
// the live settings, the old-film scratches, playback and seeking, the
// error for an unreadable file, and the effect preview.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "effects/ApplyEffects.h"
#include "effects/EffectSettings.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "effects/ui/EffectControls.h"
#include "effects/ui/EffectSliders.h"
#include "effects/ui/EffectWindow.h"
#include "media/Decoder.h"
#include "media_fixtures.h"

using effect_sliders::AdjustableEffect;

namespace {

// Matches the recipe's width, so the scratch positions checked below must fall within 0 to 63.
constexpr int kFrameWidth = 64;
// Frame times in the test video are multiples of this step, so the one-second video has pictures
// at 0 up to 24 x 40,000 = 960,000.
constexpr int64_t kFrameStep = 40'000;  // 25 frames a second

// One call of the window's message function as recorded by init. afterMs is read from clock_,
// which only the unreadable-file test starts.
struct MessageShown {
    QString text;
    QString caption;
    qint64 afterMs = 0;
};

}  // namespace

// Qt Test runs initTestCase once, then each private slot between init and cleanup. The video,
// effect context and film are shared by all tests; the decoder and window are rebuilt for each.
class EffectWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valueSliderEndsAndZerosOfEveryScale();
    void selectorMovesTheKnobToTheStoredValue();
    void cancelRestoresAllElevenValues();
    void okKeepsTheChangedValues();
    void resetTurnsTheSelectedEffectOff();
    void resetAllTurnsMirrorAndFlipOff();
    void oldFilmChangeRebuildsTheScratches();
    void playbackAdvancesAndRewindsAtTheEnd();
    void valueDragPausesAndResumesPlayback();
    void positionDragSeeks();
    void stopReturnsToTheFirstPicture();
    void unreadableFileShowsTheErrorAndCloses();
    void effectPreviewDiffersFromTheFrame();

  private:
    // Looks a control up by object name. A missing name stops the whole run through qFatal instead
    // of failing one check.
    template <typename T>
    T* Child(const char* name) const {
        auto* child = window_->findChild<T*>(QLatin1String(name));
        if (!child) qFatal("no control %s", name);
        return child;
    }
    QWidget* ValueKnob() const { return Child<QWidget>("EJD_BUTTON"); }
    QWidget* PositionKnob() const { return Child<QWidget>("JD_Button"); }
    QAbstractButton* Button(const char* name) const { return Child<QAbstractButton>(name); }
    // The selector buttons are named VaskButton followed by the AdjustableEffect index.
    void Select(int index) const {
        Button(qPrintable(QStringLiteral("VaskButton%1").arg(index)))->click();
    }
    // Drags the knob with the left button by the distance to `left`.
    static void Drag(QWidget* knob, int left) {
        // Grips the knob at its centre and moves it by left - x, asking for the knob's x to become
        // left. The window clamps the position, so Drag(knob, 900) ends at 524 on the value track.
        const QPoint grip(SliderKnob::kSize / 2, SliderKnob::kSize / 2);
        QTest::mousePress(knob, Qt::LeftButton, {}, grip);
        QTest::mouseMove(knob, grip + QPoint(left - knob->x(), 0));
        QTest::mouseRelease(knob, Qt::LeftButton, {}, grip);
    }
    // The nearest frame time at or before `t` in the test video.
    static int64_t FrameAtOrBefore(int64_t t) {
        // Rounds down to a multiple of 40,000 and caps at the last picture: 284 x 1,754 = 498,136
        // gives 480,000.
        return std::min<int64_t>(t / kFrameStep * kFrameStep, 24 * kFrameStep);
    }

    QString video_;
    int64_t duration_ = 0;
    // Holds the live settings the window edits; they are reset to defaults before and after each
    // test.
    WatermarkDocument document_;
    // One film for the whole run, opened and seeded in initTestCase.
    OldFilm film_;
    // The context both the window and the tests read; the playback test sets its busy flag
    // directly.
    EffectContext effects_;
    // Built before window_ and released after it, since the window is constructed over *decoder_.
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<EffectWindow> window_;
    // Messages the window asked to show, in order.
    QList<MessageShown> messages_;
    QElapsedTimer clock_;
};

// Makes the one-second 64 by 48 video once. Its duration must reach the last picture's time of
// 960,000.
void EffectWindowTest::initTestCase() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "effect-window.mp4";
    recipe.width = kFrameWidth;
    recipe.height = 48;
    recipe.seconds = "1";
    QString errors;
    video_ = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video_.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video_));
    duration_ = probe.File().duration;
    QVERIFY(duration_ >= 960'000);

    // As the main window does: the user-interface thread's effect context
    // over the document's settings, the old film from the shipped clip.
    effects_.settings = &document_.Effects();
    effects_.marksBusy = true;
    InstallOldFilmHook(effects_, film_);
    QVERIFY(film_.OpenClip(QStringLiteral(TESSALY_SOURCE_DIR "/assets/Data/oldfilm.dat")));
    // A fixed seed keeps the scratches the same from run to run.
    film_.SeedRandom(7);
}

void EffectWindowTest::init() {
    // Each test starts from default settings, a fresh decoder and a fresh window.
    document_.Effects() = EffectSettings{};
    messages_.clear();
    decoder_ = std::make_unique<Decoder>();
    window_ = std::make_unique<EffectWindow>(*decoder_, document_, effects_, film_);
    // Routes the window's messages into messages_ together with the time since clock_ started, so
    // tests can count the messages and check when they came.
    window_->SetMessage([this](QWidget*, const QString& text, const QString& caption) {
        messages_.append({text, caption, clock_.elapsed()});
    });
}

void EffectWindowTest::cleanup() {
    // The window goes first because it was built over the decoder.
    window_.reset();
    decoder_.reset();
    document_.Effects() = EffectSettings{};
}

// For each scale, selecting it shows its zero. Dragging past either end clamps the knob and stores
// the end value, and dragging back to the zero position stores 0 again.
void EffectWindowTest::valueSliderEndsAndZerosOfEveryScale() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    struct Case {
        AdjustableEffect effect;
        int left, right, zeroKnob;
    };
    const Case cases[] = {
        {AdjustableEffect::Brightness, -255, 255, 316},
        {AdjustableEffect::Contrast, -255, 255, 316},
        {AdjustableEffect::Saturation, -255, 255, 316},
        {AdjustableEffect::Mosaic, 0, 100, 108},
        {AdjustableEffect::Blur, 0, 10, 108},
        {AdjustableEffect::Sharpen, 0, 10, 108},
        {AdjustableEffect::Emboss, 0, 10, 108},
        {AdjustableEffect::Noise, 0, 255, 108},
        {AdjustableEffect::OldFilm, 0, 10, 108},
    };
    for (const Case& c : cases) {
        const int index = static_cast<int>(c.effect);
        Select(index);
        QCOMPARE(window_->SelectedEffect(), index);
        QCOMPARE(window_->ValueKnobX(), c.zeroKnob);
        QCOMPARE(window_->ValueText(), QStringLiteral("0"));

        Drag(ValueKnob(), 900);  // far beyond the right end
        QCOMPARE(window_->ValueKnobX(), 524);
        QCOMPARE(effect_sliders::EffectValue(document_.Effects(), c.effect), c.right);
        QCOMPARE(window_->ValueText(), QString::number(c.right));

        // -300 is far left of the track, so the knob clamps at 108.
        Drag(ValueKnob(), -300);
        QCOMPARE(window_->ValueKnobX(), 108);
        QCOMPARE(effect_sliders::EffectValue(document_.Effects(), c.effect), c.left);
        QCOMPARE(window_->ValueText(), QString::number(c.left));

        Drag(ValueKnob(), c.zeroKnob);
        QCOMPARE(effect_sliders::EffectValue(document_.Effects(), c.effect), 0);
    }
    // Only the slider's own effects were touched, and they ended at 0.
    QCOMPARE(document_.Effects(), EffectSettings{});
}

// Knob 316 is both Mosaic 50 and Brightness 0, so selecting Brightness leaves the knob in place.
// Each selection moves the knob to the stored value, even one changed outside the window.
void EffectWindowTest::selectorMovesTheKnobToTheStoredValue() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Select(3);
    Drag(ValueKnob(), 316);
    QCOMPARE(document_.Effects().Mosaic, 50);
    Select(0);
    QCOMPARE(window_->ValueKnobX(), 316);
    QCOMPARE(window_->ValueText(), QStringLiteral("0"));

    document_.Effects().Noise = 100;  // set elsewhere, e.g. by a template
    Select(7);
    QCOMPARE(window_->ValueKnobX(), 271);  // round(162.745) + 108
    QCOMPARE(window_->ValueText(), QStringLiteral("100"));
    Select(3);
    QCOMPARE(window_->ValueKnobX(), 316);
    QCOMPARE(window_->ValueText(), QStringLiteral("50"));
    // The selected effect's button is disabled, the others enabled.
    for (int i = 0; i < effect_sliders::kEffectCount; ++i)
        QCOMPARE(Button(qPrintable(QStringLiteral("VaskButton%1").arg(i)))->isEnabled(), i != 3);
}

// Activation saves all eleven values, and each slider or switch change goes to the document at
// once. Cancel writes the saved values back in one announced change.
void EffectWindowTest::cancelRestoresAllElevenValues() {
    const EffectSettings before{1, 0, 10, -20, 30, 4, 5, 6, 7, 8, 9};
    document_.Effects() = before;
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    QCOMPARE(window_->SavedSettings(), before);
    // The switches show the settings found at activation.
    QVERIFY(Button("Image_sp1")->isHidden());
    QVERIFY(!Button("Image_sp2")->isHidden());
    QVERIFY(!Button("Image_cz1")->isHidden());

    // The document announces each change, and the Cancel that undoes them.
    QSignalSpy announced(&document_, &WatermarkDocument::changed);
    Drag(ValueKnob(), 524);  // brightness 255
    Select(4);
    Drag(ValueKnob(), 108);  // blur 0
    Select(7);
    Drag(ValueKnob(), 300);  // noise
    // Image_sp2 turns mirror off and Image_cz1 turns flip on, as the checks below show.
    Button("Image_sp2")->click();
    Button("Image_cz1")->click();
    const int changes = announced.count();
    QVERIFY(changes >= 4);
    const EffectSettings changed = document_.Effects();
    QCOMPARE(changed.MirrorOn, 0);
    QCOMPARE(changed.FlipOn, 1);
    QCOMPARE(changed.Brightness, 255);
    QCOMPARE(changed.Blur, 0);
    QCOMPARE(changed.Noise, 118);  // round(192 x 0.6130)

    Button("CANCEL_BUTTON")->click();
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->result(), int(QDialog::Rejected));
    QCOMPARE(document_.Effects(), before);
    // Cancel adds exactly one announcement, however many values it restores.
    QCOMPARE(announced.count(), changes + 1);
}

// OpenFor runs the window modally and returns only when it closes, so the clicks are queued on a
// 300 ms timer that fires inside its event loop. Knob 400 is 84 past Contrast's zero at 316.
void EffectWindowTest::okKeepsTheChangedValues() {
    // Through the modal path the main window uses; OK clicked from inside it.
    QTimer::singleShot(300, window_.get(), [this] {
        Select(1);
        Drag(ValueKnob(), 400);
        Button("Image_sp1")->click();
        Button("OK_BUTTON")->click();
    });
    window_->OpenFor(video_, duration_);
    QVERIFY(!window_->isVisible());
    QCOMPARE(window_->result(), int(QDialog::Accepted));
    EffectSettings expected;
    expected.MirrorOn = 1;
    expected.Contrast = 103;  // round(84 x 1.226)
    QCOMPARE(document_.Effects(), expected);
    QVERIFY(messages_.isEmpty());
    // The video stays open in the main window's decoder.
    QVERIFY(decoder_->IsOpen());
}

// Reset clears only the selected effect and moves the knob to that scale's zero: 316 for the
// signed Contrast, 108 for Blur. Other effects and the switches keep their values.
void EffectWindowTest::resetTurnsTheSelectedEffectOff() {
    document_.Effects().Contrast = 100;
    document_.Effects().Blur = 3;
    document_.Effects().MirrorOn = 1;
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Select(1);
    QCOMPARE(window_->ValueText(), QStringLiteral("100"));
    Button("RESET_BUTTON")->click();
    QCOMPARE(document_.Effects().Contrast, 0);
    QCOMPARE(window_->ValueKnobX(), 316);
    QCOMPARE(window_->ValueText(), QStringLiteral("0"));
    QCOMPARE(document_.Effects().Blur, 3);
    QCOMPARE(document_.Effects().MirrorOn, 1);

    Select(4);
    Button("RESET_BUTTON")->click();
    QCOMPARE(document_.Effects().Blur, 0);
    QCOMPARE(window_->ValueKnobX(), 108);
}

// Noise starts at 8 and the last member at 0. Reset-all must clear every value including the
// switches, redraw the knob for the still-selected Noise, and bring back the plain preview.
void EffectWindowTest::resetAllTurnsMirrorAndFlipOff() {
    document_.Effects() = EffectSettings{0, 0, 10, -20, 30, 4, 5, 6, 7, 8, 0};
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    // Clicking sp1 and cz1 turns mirror and flip on and hides those two buttons.
    Button("Image_sp1")->click();
    Button("Image_cz1")->click();
    QCOMPARE(document_.Effects().MirrorOn, 1);
    QCOMPARE(document_.Effects().FlipOn, 1);
    QVERIFY(Button("Image_sp1")->isHidden());
    QVERIFY(Button("Image_cz1")->isHidden());
    Select(7);
    QCOMPARE(window_->ValueText(), QStringLiteral("8"));

    Button("RESETALL_BUTTON")->click();
    QCOMPARE(document_.Effects(), EffectSettings{});
    QCOMPARE(window_->ValueKnobX(), 108);
    QCOMPARE(window_->ValueText(), QStringLiteral("0"));
    QVERIFY(!Button("Image_sp1")->isHidden());
    QVERIFY(Button("Image_sp2")->isHidden());
    QVERIFY(!Button("Image_cz1")->isHidden());
    QVERIFY(Button("Image_cz2")->isHidden());
    // The preview is the plain frame again.
    QCOMPARE(window_->EffectPreview(), window_->PreviewFrame());
}

// Changing the OldFilm value builds a new set of that many scratches for the preview's width, and
// the preview refresh draws each one once. So X has moved by one Drift, and Life, drawn from 10 to
// 99, has dropped by one.
void EffectWindowTest::oldFilmChangeRebuildsTheScratches() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Select(8);
    Drag(ValueKnob(), effect_sliders::KnobFromValue(AdjustableEffect::OldFilm, 2));
    QCOMPARE(document_.Effects().OldFilm, 2);
    const std::vector<TOLDLine> two = film_.Scratches();
    QCOMPARE(two.size(), size_t(2));

    Drag(ValueKnob(), effect_sliders::KnobFromValue(AdjustableEffect::OldFilm, 3));
    QCOMPARE(document_.Effects().OldFilm, 3);
    const std::vector<TOLDLine> three = film_.Scratches();
    QCOMPARE(three.size(), size_t(3));
    for (const TOLDLine& line : three) {
        // Made for the preview frame's width, and drawn once by the refresh.
        QVERIFY(line.X - line.Drift >= 0 && line.X - line.Drift < kFrameWidth);
        QVERIFY(line.Life >= 9 && line.Life <= 98);
        // None is one of the two earlier scratches aged by a frame.
        for (const TOLDLine& old : two)
            QVERIFY(!(line.X == old.X + old.Drift && line.Life == old.Life - 1 &&
                      line.Drift == old.Drift));
    }
    // The same value again keeps the scratches.
    Drag(ValueKnob(), effect_sliders::KnobFromValue(AdjustableEffect::OldFilm, 3) + 1);
    // One pixel further still reads 3, so nothing is rebuilt; the existing scratches are only aged
    // by another draw.
    QCOMPARE(film_.ScratchCount(), 3);
    QCOMPARE(film_.Scratches()[0].Life, three[0].Life - 1);
}

// Play swaps the Play and Pause buttons and a timer advances the preview. The knob tracks
// PositionKnobForTime, and the bar fills from 38 up to the knob.
void EffectWindowTest::playbackAdvancesAndRewindsAtTheEnd() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    QCOMPARE(window_->PositionKnobX(), 38);
    QCOMPARE(window_->PositionBarWidth(), 0);
    QCOMPARE(window_->PreviewFrameTime(), 0);
    QVERIFY(!Button("Play_Button")->isHidden());
    QVERIFY(Button("Pause_Button")->isHidden());

    Button("Play_Button")->click();
    QVERIFY(window_->IsPlaying());
    QVERIFY(Button("Play_Button")->isHidden());
    QVERIFY(!Button("Pause_Button")->isHidden());
    // The knob follows the picture's time: 37 + 571 t div duration.
    QTRY_VERIFY_WITH_TIMEOUT(window_->PositionKnobX() > 400, 5000);
    QCOMPARE(window_->PositionKnobX(),
             effect_sliders::PositionKnobForTime(window_->PreviewFrameTime(), duration_));
    QCOMPARE(window_->PositionBarWidth(), window_->PositionKnobX() - 38);
    // At the end the video starts again from its first picture.
    QTRY_VERIFY_WITH_TIMEOUT(window_->PositionKnobX() < 200, 5000);
    QVERIFY(window_->PreviewFrameTime() < 300'000);

    // While the effect filter is busy elsewhere the ticks are skipped.
    effects_.busy = true;
    // While busy is set, four tick periods pass with the frame time unchanged; clearing busy lets
    // playback go on.
    const int64_t busy = window_->PreviewFrameTime();
    QTest::qWait(4 * EffectWindow::kTickMs);
    QCOMPARE(window_->PreviewFrameTime(), busy);
    effects_.busy = false;
    QTRY_VERIFY(window_->PreviewFrameTime() != busy);

    Button("Pause_Button")->click();
    QVERIFY(!window_->IsPlaying());
    // While paused, the time stays put over four ticks.
    const int64_t paused = window_->PreviewFrameTime();
    QTest::qWait(4 * EffectWindow::kTickMs);
    QCOMPARE(window_->PreviewFrameTime(), paused);
}

// Pressing the value knob pauses playback for the drag, and the value updates while the knob
// moves: 40 pixels past Brightness's zero is round(40 x 1.226) = 49. Release resumes playback
// because it was running at the press.
void EffectWindowTest::valueDragPausesAndResumesPlayback() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Button("Play_Button")->click();
    const QPoint grip(SliderKnob::kSize / 2, SliderKnob::kSize / 2);
    QTest::mousePress(ValueKnob(), Qt::LeftButton, {}, grip);
    QVERIFY(!window_->IsPlaying());
    QTest::mouseMove(ValueKnob(), grip + QPoint(40, 0));
    QCOMPARE(document_.Effects().Brightness, 49);  // round(40 x 1.226)
    QTest::mouseRelease(ValueKnob(), Qt::LeftButton, {}, grip);
    QVERIFY(window_->IsPlaying());

    // Not playing before the drag: still paused after it.
    Button("Pause_Button")->click();
    // A position drag made while paused leaves playback paused.
    Drag(PositionKnob(), 300);
    QVERIFY(!window_->IsPlaying());
}

// Knob 322 asks for 284 x 1,754 = 498,136 and shows the picture at 480,000, in both the window and
// the shared decoder.
void EffectWindowTest::positionDragSeeks() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Drag(PositionKnob(), 322);
    QCOMPARE(window_->PositionKnobX(), 322);
    QCOMPARE(window_->PositionBarWidth(), 322 - 38);
    const int64_t target = effect_sliders::SeekTimeForKnob(322, duration_);
    QCOMPARE(window_->PreviewFrameTime(), FrameAtOrBefore(target));
    QCOMPARE(decoder_->FrameTime(), window_->PreviewFrameTime());

    // Past the last picture: the last picture is shown.
    Drag(PositionKnob(), 2000);
    // 2000 clamps to 607. Its time, 569 x 1,754 = 998,026, is past the last picture at 960,000, so
    // that last picture is shown.
    QCOMPARE(window_->PositionKnobX(), 607);
    QVERIFY(effect_sliders::SeekTimeForKnob(607, duration_) > 24 * kFrameStep);
    QCOMPARE(window_->PreviewFrameTime(), 24 * kFrameStep);

    // Left of the track: the first picture.
    Drag(PositionKnob(), -50);
    // Knob 37 maps to -1,754, yet the first picture at 0 is shown and the bar stays empty.
    QCOMPARE(window_->PositionKnobX(), 37);
    QCOMPARE(window_->PositionBarWidth(), 0);
    QCOMPARE(window_->PreviewFrameTime(), 0);

    // Playing on from a sought position continues from there.
    Drag(PositionKnob(), 200);
    // Knob 200 gives 162 x 1,754 = 284,148, which is the picture at 280,000. Playing must advance
    // from there and, when the wait ends, still be under 200,000 past it.
    const int64_t sought = window_->PreviewFrameTime();
    QCOMPARE(sought, FrameAtOrBefore(effect_sliders::SeekTimeForKnob(200, duration_)));
    Button("Play_Button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window_->PreviewFrameTime() > sought, 2000);
    QVERIFY(window_->PreviewFrameTime() < sought + 200'000);
}

// Stop ends playback and returns to time 0, with the knob at 38 rather than the track's 37 and the
// bar empty.
void EffectWindowTest::stopReturnsToTheFirstPicture() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    Drag(PositionKnob(), 400);
    Button("Play_Button")->click();
    Button("Stop_Button")->click();
    QVERIFY(!window_->IsPlaying());
    QVERIFY(!Button("Play_Button")->isHidden());
    QCOMPARE(window_->PositionKnobX(), 38);
    QCOMPARE(window_->PositionBarWidth(), 0);
    QCOMPARE(window_->PreviewFrameTime(), 0);
}

// 4,096 bytes of 'x' are no video. OpenFor shows one 'Open File Error!' message no sooner than 450
// ms, closes the window, leaves the decoder closed and the preview empty, and changes no setting.
void EffectWindowTest::unreadableFileShowsTheErrorAndCloses() {
    const QString broken = media_fixtures::WriteScratchFile("broken.mp4", QByteArray(4096, 'x'));
    QVERIFY(!broken.isEmpty());
    // Opening the good video first shows that the failure also closes what the decoder had open.
    QVERIFY(decoder_->Open(video_));  // whatever was open before is closed
    document_.Effects().Sharpen = 4;

    clock_.start();
    window_->OpenFor(broken, 1'000'000);  // returns when the window has closed itself
    const qint64 closedAfter = clock_.elapsed();
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].text, QStringLiteral("Open File Error!"));
    QCOMPARE(messages_[0].caption, QStringLiteral("Tips"));
    QVERIFY2(messages_[0].afterMs >= 450, qPrintable(QString::number(messages_[0].afterMs)));
    QVERIFY(closedAfter >= messages_[0].afterMs);
    QVERIFY(!window_->isVisible());
    QVERIFY(!decoder_->IsOpen());
    QVERIFY(window_->PreviewFrame().isNull());
    QCOMPARE(document_.Effects().Sharpen, 4);

    // A readable file afterwards opens normally, with no message.
    messages_.clear();
    QVERIFY(window_->Activate(video_, duration_));
    // Waiting past the error delay shows that a good file leaves no message pending.
    QTest::qWait(EffectWindow::kOpenErrorDelayMs + 100);
    QVERIFY(messages_.isEmpty());
}

// The right preview is the frame through the current effects: identical with none set, brightened
// per channel at 126, and mirrored left to right by the mirror switch.
void EffectWindowTest::effectPreviewDiffersFromTheFrame() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->show();
    const QImage frame = window_->PreviewFrame();
    QCOMPARE(frame.width(), kFrameWidth);
    QCOMPARE(window_->EffectPreview(), frame);  // no effect set yet

    Drag(ValueKnob(), 419);  // brightness round(103 x 1.226)
    QCOMPARE(document_.Effects().Brightness, 126);
    const QImage brighter = window_->EffectPreview();
    QCOMPARE(brighter.size(), frame.size());
    QVERIFY(brighter != frame);
    // L(i) = i + (126 (255 - i)) >> 8 on every channel.
    const QRgb in = frame.pixel(10, 10), out = brighter.pixel(10, 10);
    // For i = 0: (126 x 255) >> 8 = 125; for i = 255 nothing changes.
    auto lift = [](int i) { return i + ((126 * (255 - i)) >> 8); };
    QCOMPARE(qRed(out), lift(qRed(in)));
    QCOMPARE(qGreen(out), lift(qGreen(in)));
    QCOMPARE(qBlue(out), lift(qBlue(in)));
    // The left preview keeps the frame as decoded.
    QCOMPARE(window_->PreviewFrame(), frame);

    // The mirror switch mirrors the right picture.
    Drag(ValueKnob(), 316);
    // Knob 316 has set brightness back to 0, so the only change left is the mirror; mirrored(true,
    // false) flips horizontally.
    Button("Image_sp1")->click();
    QCOMPARE(window_->EffectPreview(), window_->PreviewFrame().mirrored(true, false));
}

// QTEST_MAIN creates the application and runs the slots; the moc include supplies the Q_OBJECT
// code for a class declared in this file.
QTEST_MAIN(EffectWindowTest)
#include "effect_window_test.moc"
