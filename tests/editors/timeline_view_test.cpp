// The timeline driven by the mouse as a user drives it: hover, press, drag
// and release on a real widget (offscreen).

#include <QSignalSpy>
#include <QtTest>

#include "editors/TimelineView.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

constexpr int64_t kDuration = 10'000'000;  // 10 s: W 520 in seconds, 28 in minutes

}  // namespace

class TimelineViewTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void cursorsFollowHandleAndKeys();
    void pressOnAKeySnapsItLoadsItAndSeeks();
    void shiftDragCopiesTheKeyThenDragsTheCopy();
    void keyDragStaysOnTheTimeline();
    void pressesInTheMarginsActOnlyOnKeys();
    void playheadDragStopsAtTheMargins();
    void addDeleteAndStepThroughKeys();
    void otherKindsShowNoKeys();
    void withoutADurationNothingMoves();

  private:
    TTextLayer& Text() { return static_cast<TTextLayer&>(layers_.At(0)); }
    void AddKeyAt(int64_t time, double mark);
    // Moves are sent as events: QTest::mouseMove moves the cursor, which
    // delivers nothing when it already stands there.
    void Move(QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, p, view_->mapToGlobal(p), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(view_, &move);
    }
    void Hover(QPoint p) { Move(p, Qt::NoButton); }
    void PressAt(QPoint p, Qt::KeyboardModifiers modifiers = {}) {
        Hover(p);
        QTest::mousePress(view_, Qt::LeftButton, modifiers, p);
    }
    void DragTo(QPoint p) { Move(p, Qt::LeftButton); }
    void ReleaseAt(QPoint p) { QTest::mouseRelease(view_, Qt::LeftButton, {}, p); }

    EditorSession session_;
    WatermarkLayers layers_;
    QWidget* window_ = nullptr;
    TimelineView* view_ = nullptr;
};

void TimelineViewTest::init() {
    session_ = EditorSession{};
    session_.VideoDuration = kDuration;
    session_.Scale = TimelineScale::Seconds;
    layers_.Clear();
    layers_.InsertTop(std::make_unique<TTextLayer>(QStringList{"Key"}));
    session_.CurrentLayerIndex = 0;
    window_ = new QWidget;
    view_ = new TimelineView(session_, layers_, LayerKind::Text);
    MakeTimelineBox(view_, window_);
    window_->resize(kTimelineViewWidth, 120);
    window_->show();
    view_->Refresh();
}

void TimelineViewTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

void TimelineViewTest::AddKeyAt(int64_t time, double mark) {
    Text().State.Time = time;
    Text().State.PosX = mark;
    Text().AddKeyframe();
    view_->Refresh();
}

void TimelineViewTest::cursorsFollowHandleAndKeys() {
    AddKeyAt(2'500'000, 1);  // column 125: hit box x 127..143
    Hover({15, 13});         // the playhead's handle, bounds included
    QCOMPARE(view_->cursor().shape(), Qt::SplitHCursor);
    Hover({143, 54});
    QCOMPARE(view_->cursor().shape(), Qt::PointingHandCursor);
    Hover({144, 46});
    QCOMPARE(view_->cursor().shape(), Qt::ArrowCursor);
}

void TimelineViewTest::pressOnAKeySnapsItLoadsItAndSeeks() {
    AddKeyAt(2'510'000, 1);  // column round(125.5) = 126
    QSignalSpy loads(view_, &TimelineView::keyLoadRequested);
    QSignalSpy seeks(view_, &TimelineView::seekRequested);
    PressAt({136, 46});
    ReleaseAt({136, 46});
    QCOMPARE(Text().Keyframes[0]->Time, 2'520'000);  // the column's time, 20 ms a column
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads[0][0].toInt(), 0);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks[0][0].value<int64_t>(), 2'520'000);
    QCOMPARE(session_.PlayheadX, 136);
    QCOMPARE(view_->Buttons(), (KeyButtons{0, false, true, false, false}));
    QVERIFY(!session_.MouseDragging);

    // In the minutes scale a press snaps to a multiple of 1.2 s.
    view_->SetScale(TimelineScale::Minutes);
    const int k = session_.Geometry().KeyColumn(Text().Keyframes[0]->Time);  // 2.1 -> 2
    PressAt({k + 10, 46});
    ReleaseAt({k + 10, 46});
    QCOMPARE(Text().Keyframes[0]->Time, 2'400'000);
}

void TimelineViewTest::shiftDragCopiesTheKeyThenDragsTheCopy() {
    AddKeyAt(2'500'000, 7);  // column 125
    PressAt({135, 46}, Qt::ShiftModifier);
    ReleaseAt({135, 46});
    QCOMPARE(Text().Keyframes.size(), size_t{1});  // no step, no copy

    PressAt({135, 46}, Qt::ShiftModifier);
    DragTo({145, 46});
    QCOMPARE(Text().Keyframes.size(), size_t{2});
    QCOMPARE(Text().Keyframes[0]->Time, 2'500'000);
    QCOMPARE(Text().Keyframes[1]->Time, 2'700'000);
    QCOMPARE(Text().Keyframes[1]->PosX, 7.0);
    QCOMPARE(view_->Buttons().selectedKey, 1);
    DragTo({150, 46});  // later steps move the copy
    ReleaseAt({150, 46});
    QCOMPARE(Text().Keyframes.size(), size_t{2});
    QCOMPARE(Text().Keyframes[0]->Time, 2'500'000);
    QCOMPARE(Text().Keyframes[1]->Time, 2'800'000);
}

void TimelineViewTest::keyDragStaysOnTheTimeline() {
    AddKeyAt(9'800'000, 1);  // column 490 of 500
    PressAt({500, 46});
    DragTo({530, 46});  // would be column 520: dropped
    QCOMPARE(Text().Keyframes[0]->Time, 9'800'000);
    DragTo({510, 46});  // column 500, the end
    QCOMPARE(Text().Keyframes[0]->Time, kDuration);
    ReleaseAt({510, 46});
}

void TimelineViewTest::pressesInTheMarginsActOnlyOnKeys() {
    QSignalSpy seeks(view_, &TimelineView::seekRequested);
    QSignalSpy rulers(view_, &TimelineView::rulerPressed);
    PressAt({5, 30});
    ReleaseAt({5, 30});
    PressAt({515, 30});
    ReleaseAt({515, 30});
    QCOMPARE(seeks.size(), 0);
    QCOMPARE(rulers.size(), 0);
    QCOMPARE(session_.PlayheadX, 10);

    AddKeyAt(0, 1);  // its hit box reaches into the left margin: x 2..18
    PressAt({4, 46});
    ReleaseAt({4, 46});
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(view_->Buttons().selectedKey, 0);

    PressAt({200, 30});  // the ruler
    ReleaseAt({200, 30});
    QCOMPARE(rulers.size(), 1);
    QCOMPARE(seeks.last()[0].value<int64_t>(), 3'800'000);  // column 190 x 20 ms
}

void TimelineViewTest::playheadDragStopsAtTheMargins() {
    PressAt({10, 5});  // on the handle at column 10
    DragTo({100, 5});
    QCOMPARE(session_.PlayheadX, 100);
    DragTo({600, 5});  // past W - 10: the step is dropped
    QCOMPARE(session_.PlayheadX, 100);
    DragTo({509, 5});  // measured from the last accepted step
    QCOMPARE(session_.PlayheadX, 509);
    ReleaseAt({509, 5});
    QCOMPARE(session_.PlayheadTime, 499.0);
}

void TimelineViewTest::addDeleteAndStepThroughKeys() {
    QSignalSpy loads(view_, &TimelineView::keyLoadRequested);
    session_.PlacePlayheadAtColumn(110);  // 2 s
    view_->AddKey();
    QCOMPARE(Text().Keyframes.back()->Time, 2'000'000);
    QCOMPARE(loads.size(), 1);
    view_->AddKey();  // equal times: the later one is selected
    QCOMPARE(view_->Buttons(), (KeyButtons{1, false, true, false, true}));
    view_->DeleteKey();
    QCOMPARE(Text().Keyframes.size(), size_t{1});
    QCOMPARE(Text().LastKeyframe, nullptr);

    session_.PlacePlayheadAtColumn(260);  // 5 s
    view_->AddKey();
    QCOMPARE(view_->Buttons(), (KeyButtons{1, false, true, false, true}));
    view_->StepToKey(view_->Buttons().selectedKey - 1);
    QCOMPARE(session_.PlayheadX, 110);
    QCOMPARE(view_->Buttons(), (KeyButtons{0, false, true, true, false}));
    QVERIFY(!session_.MouseDragging);
}

void TimelineViewTest::otherKindsShowNoKeys() {
    AddKeyAt(0, 1);
    QCOMPARE(view_->Buttons().selectedKey, 0);
    layers_.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Line));
    session_.CurrentLayerIndex = 0;  // a shape in the text editor
    QSignalSpy changes(view_, &TimelineView::keyButtonsChanged);
    view_->Refresh();
    QCOMPARE(changes.size(), 0);  // the buttons keep their states
    QVERIFY(view_->EditedLayer() == nullptr);
    view_->AddKey();
    QCOMPARE(static_cast<TSignLayer&>(layers_.At(0)).Keyframes.size(), size_t{0});
}

void TimelineViewTest::withoutADurationNothingMoves() {
    session_.VideoDuration = 0;
    QSignalSpy seeks(view_, &TimelineView::seekRequested);
    PressAt({200, 30});
    DragTo({250, 30});
    ReleaseAt({250, 30});
    QCOMPARE(seeks.size(), 0);
    QCOMPARE(session_.PlayheadX, 10);
}

QTEST_MAIN(TimelineViewTest)
#include "timeline_view_test.moc"
