#pragma once
// The watermark's layers. Every layer draws itself into a frame at a frame
// time, after bringing its current state to that time from its keyframes.
// The frame pass and the editors call them through this base class.

#include <QImage>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "layers/Interpolation.h"

enum class LayerKind : int32_t { Text = 0, Image = 1, Sign = 2 };

class TLayer {
  public:
    virtual ~TLayer() = default;
    TLayer& operator=(const TLayer&) = delete;

    // Brings the current state to `time` (microseconds) and draws the layer
    // into `frame`. forOutput is 1 for frames that go to the viewer or the
    // encoder and 0 for an editor's own preview, which adds editing aids.
    // The base draws nothing.
    virtual void Render(QImage& frame, uint8_t forOutput, int64_t time);
    // Appends a snapshot of the current state as a new keyframe. The base
    // does nothing.
    virtual void AddKeyframe();
    // A deep copy (state, keyframes, pictures), for a conversion that draws
    // on its own thread while the live watermark stays with the editors.
    virtual std::unique_ptr<TLayer> Clone() const = 0;

    // The keys without their kind, for the timeline: times, the current
    // state's `Time` and `SelectedKeyIndex` (the key under the playhead).
    virtual size_t KeyframeCount() const = 0;
    virtual int64_t KeyTime(size_t key) const = 0;
    virtual void SetKeyTime(size_t key, int64_t time) = 0;
    virtual void RemoveKey(size_t key) = 0;
    // Ascending time; keys of equal time keep their order.
    virtual void SortKeys() = 0;
    virtual int64_t StateTime() const = 0;
    virtual void SetStateTime(int64_t time) = 0;
    virtual int32_t SelectedKeyIndex() const = 0;
    virtual void SetSelectedKeyIndex(int32_t key) = 0;

    LayerKind Kind() const { return kind_; }

    uint8_t Enabled = 1;
    int64_t RenderTime = 0;  // time of the frame being drawn (text scrolling)
    // Whether a render may reuse what an earlier one drew (a layout, a scroll
    // window, placed tiles, turned samples, a drawn shape) when everything it
    // was drawn from compares equal. Off only to check that reuse changes
    // nothing: each frame is then drawn directly.
    bool ReuseRenders = true;

  protected:
    explicit TLayer(LayerKind kind) : kind_(kind) {}
    TLayer(const TLayer&) = default;

  private:
    LayerKind kind_;
};

// A layer whose current state and keyframes are records of type Record.
// Keyframes are owned and kept in ascending time order by the timeline
// editor; LastKeyframe points at the record AddKeyframe appended last.
template <class Record>
class KeyframedLayer : public TLayer {
  public:
    using RecordType = Record;

    Record State;
    std::vector<std::unique_ptr<Record>> Keyframes;
    Record* LastKeyframe = nullptr;

    size_t KeyframeCount() const override { return Keyframes.size(); }
    int64_t KeyTime(size_t key) const override { return Keyframes.at(key)->Time; }
    void SetKeyTime(size_t key, int64_t time) override { Keyframes.at(key)->Time = time; }
    void RemoveKey(size_t key) override {
        if (key >= Keyframes.size()) return;
        if (Keyframes[key].get() == LastKeyframe) LastKeyframe = nullptr;
        Keyframes.erase(Keyframes.begin() + static_cast<std::ptrdiff_t>(key));
    }
    void SortKeys() override {
        std::stable_sort(Keyframes.begin(), Keyframes.end(),
                         [](const auto& a, const auto& b) { return a->Time < b->Time; });
    }
    int64_t StateTime() const override { return State.Time; }
    void SetStateTime(int64_t time) override { State.Time = time; }
    int32_t SelectedKeyIndex() const override { return State.SelectedKeyIndex; }
    void SetSelectedKeyIndex(int32_t key) override { State.SelectedKeyIndex = key; }

    void AddKeyframe() override { AppendKeyframe(std::make_unique<Record>(State)); }

    // Brings State to `time`; false when the layer shows nothing then
    // (before its first key).
    bool BringToTime(int64_t time) { return BringStateToTime(Keyframes, time, State); }

  protected:
    using TLayer::TLayer;
    KeyframedLayer(const KeyframedLayer& other) : TLayer(other), State(other.State) {
        Keyframes.reserve(other.Keyframes.size());
        for (const auto& key : other.Keyframes) {
            Keyframes.push_back(std::make_unique<Record>(*key));
            if (key.get() == other.LastKeyframe) LastKeyframe = Keyframes.back().get();
        }
    }

    void AppendKeyframe(std::unique_ptr<Record> key) {
        LastKeyframe = key.get();
        Keyframes.push_back(std::move(key));
    }
};
