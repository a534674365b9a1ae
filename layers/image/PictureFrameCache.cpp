#include "layers/image/PictureFrameCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <list>
#include <mutex>
#include <optional>

#include "layers/PictureFile.h"
#include "layers/image/PictureSource.h"

namespace {

// Decoders kept open; each holds the file's bytes or reader and one frame.
constexpr size_t kMaxSources = 4;

struct FileStamp {
    QString path;
    qint64 size = 0;
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) return std::nullopt;
    return FileStamp{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// One file's decoder. Its own mutex keeps one thread's decoding from
// holding up lookups of frames already decoded.
struct SourceSlot {
    explicit SourceSlot(FileStamp f) : file(std::move(f)) {}
    std::mutex mutex;
    FileStamp file;
    std::unique_ptr<PictureSource> source;
    bool failed = false;
};

struct CachedFrame {
    FileStamp file;
    int index;
    std::shared_ptr<const PictureFrame> frame;
};

size_t BytesOf(const PictureFrame& frame) {
    return static_cast<size_t>(frame.picture.Stride()) * frame.picture.Height() +
           static_cast<size_t>(frame.mask.Stride()) * frame.mask.Height();
}

class FrameCache {
  public:
    std::shared_ptr<const PictureFrame> Get(const QString& path, int index) {
        const auto file = StampOf(path);
        if (!file) return nullptr;
        std::shared_ptr<SourceSlot> slot;
        {
            std::lock_guard lock(mutex_);
            if (auto frame = FindLocked(*file, index)) return frame;
            slot = SlotLocked(*file);
        }
        std::lock_guard decoding(slot->mutex);
        {
            // Another thread may have decoded it while this one waited.
            std::lock_guard lock(mutex_);
            if (auto frame = FindLocked(*file, index)) return frame;
        }
        if (!slot->source && !slot->failed) {
            slot->source = PictureSource::Open(path);
            slot->failed = !slot->source;
        }
        if (!slot->source) return nullptr;
        auto decoded = ReadFrame(*slot->source, index);
        if (!decoded) return nullptr;
        auto frame = std::make_shared<const PictureFrame>(std::move(*decoded));

        std::lock_guard lock(mutex_);
        frames_.push_front({*file, index, frame});
        bytes_ += BytesOf(*frame);
        TrimLocked();
        return frame;
    }

    void SetLimit(size_t bytes) {
        std::lock_guard lock(mutex_);
        limit_ = bytes;
        TrimLocked();
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        frames_.clear();
        sources_.clear();
        bytes_ = 0;
    }

  private:
    std::shared_ptr<const PictureFrame> FindLocked(const FileStamp& file, int index) {
        const auto it = std::find_if(frames_.begin(), frames_.end(), [&](const CachedFrame& f) {
            return f.index == index && f.file == file;
        });
        if (it == frames_.end()) return nullptr;
        frames_.splice(frames_.begin(), frames_, it);
        return it->frame;
    }

    std::shared_ptr<SourceSlot> SlotLocked(const FileStamp& file) {
        auto it = std::find_if(sources_.begin(), sources_.end(),
                               [&](const auto& slot) { return slot->file == file; });
        if (it == sources_.end()) {
            sources_.push_front(std::make_shared<SourceSlot>(file));
            // A slot dropped here lives on while a thread still decodes with it.
            if (sources_.size() > kMaxSources) sources_.pop_back();
        } else {
            sources_.splice(sources_.begin(), sources_, it);
        }
        return sources_.front();
    }

    void TrimLocked() {
        while (bytes_ > limit_ && !frames_.empty()) {
            bytes_ -= BytesOf(*frames_.back().frame);
            frames_.pop_back();
        }
    }

    std::mutex mutex_;
    std::list<CachedFrame> frames_;  // most recently used first
    std::list<std::shared_ptr<SourceSlot>> sources_;
    size_t bytes_ = 0;
    size_t limit_ = size_t{64} << 20;
};

FrameCache& TheCache() {
    static FrameCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const PictureFrame> CachedPictureFrame(const QString& path, int index) {
    return TheCache().Get(path, index);
}

void SetPictureFrameCacheLimit(size_t bytes) {
    TheCache().SetLimit(bytes);
}

void ClearPictureFrameCache() {
    TheCache().Clear();
}
