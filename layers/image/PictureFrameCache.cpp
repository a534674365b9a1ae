#include "layers/image/PictureFrameCache.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <tuple>

#include "layers/PictureFile.h"
#include "layers/image/PictureSource.h"

namespace {

// Decoders kept open; each holds the file's bytes or reader and one frame.
constexpr size_t kMaxSources = 4;
// Files whose version is remembered; a forgotten one is checked afresh.
constexpr size_t kMaxFiles = 256;
// Longer than any file system's timestamp tick and the usual clock skew
// between a file server and this machine.
constexpr time_t kRacySeconds = 2;

struct Instant {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    auto operator<=>(const Instant&) const = default;
};

Instant WallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, now.tv_nsec};
}

// What the file system tells of one version of a file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    Instant modified, changed;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_dev,
                     info.st_ino,
                     info.st_size,
                     {info.st_mtim.tv_sec, info.st_mtim.tv_nsec},
                     {info.st_ctim.tv_sec, info.st_ctim.tv_nsec}};
}

// A stamp taken at `seen` proves nothing about the bytes when the file was
// written or changed so shortly before that a later write in the same
// timestamp tick would leave every field as it is.
bool Racy(const FileStamp& stamp, Instant seen) {
    const Instant trustedBefore{seen.seconds - kRacySeconds, seen.nanoseconds};
    return std::max(stamp.modified, stamp.changed) >= trustedBefore;
}

// Empty when the file cannot be read.
QByteArray DigestOf(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
    return hash.result();
}

// The version of a file whose frames are kept. `digest` is taken only
// while the stamp is racy; `checked` is when the file last matched it.
struct FileVersion {
    QString path;
    FileStamp stamp;
    QByteArray digest;
    Instant checked;
    uint64_t id = 0;
    bool Trusted() const { return !Racy(stamp, checked); }
};

// One file version's decoder. Its own mutex keeps one thread's decoding
// from holding up lookups of frames already decoded.
struct SourceSlot {
    explicit SourceSlot(uint64_t v) : version(v) {}
    std::mutex mutex;
    uint64_t version;
    std::unique_ptr<PictureSource> source;
    bool failed = false;
};

struct CachedFrame {
    uint64_t version;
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
        if (path.isEmpty()) return nullptr;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // Taken before the stamp, so that it is no later than any read below.
        const Instant seen = WallClock();
        const auto stamp = StampOf(absolute);
        if (!stamp) return nullptr;
        const std::optional<uint64_t> version = VersionOf(absolute, *stamp, seen);
        if (!version) return nullptr;
        std::shared_ptr<SourceSlot> slot;
        {
            std::lock_guard lock(mutex_);
            if (auto frame = FindLocked(*version, index)) return frame;
            slot = SlotLocked(*version);
        }
        std::lock_guard decoding(slot->mutex);
        {
            // Another thread may have decoded it while this one waited.
            std::lock_guard lock(mutex_);
            if (auto frame = FindLocked(*version, index)) return frame;
        }
        if (!slot->source && !slot->failed) {
            slot->source = PictureSource::Open(absolute);
            slot->failed = !slot->source;
        }
        if (!slot->source) return nullptr;
        auto decoded = ReadFrame(*slot->source, index);
        if (!decoded) return nullptr;
        auto frame = std::make_shared<const PictureFrame>(std::move(*decoded));

        std::lock_guard lock(mutex_);
        frames_.push_front({*version, index, frame});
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
        files_.clear();
        bytes_ = 0;
    }

  private:
    // The version of the file that `stamp`, taken at `seen`, belongs to: the
    // known one while it is trusted or its bytes are unchanged, else a new
    // one (the old one's frames and decoder are dropped). Nothing when a
    // racy file cannot be read.
    std::optional<uint64_t> VersionOf(const QString& path, const FileStamp& stamp, Instant seen) {
        bool compare = Racy(stamp, seen);
        {
            std::lock_guard lock(mutex_);
            if (FileVersion* known = FindFileLocked(path); known && known->stamp == stamp) {
                if (known->Trusted()) return known->id;
                compare = true;
            }
        }
        // Read outside the lock; the bytes are read no earlier than `seen`.
        QByteArray digest;
        if (compare) {
            digest = DigestOf(path);
            if (digest.isEmpty()) return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        if (FileVersion* known = FindFileLocked(path); known && known->stamp == stamp) {
            if (known->Trusted()) return known->id;
            if (known->digest == digest) {
                known->checked = std::max(known->checked, seen);
                return known->id;
            }
        }
        ForgetFileLocked(path);
        files_.push_front({path, stamp, digest, seen, ++lastVersion_});
        if (files_.size() > kMaxFiles) ForgetFileLocked(files_.back().path);
        return lastVersion_;
    }

    FileVersion* FindFileLocked(const QString& path) {
        const auto it = std::find_if(files_.begin(), files_.end(),
                                     [&](const FileVersion& f) { return f.path == path; });
        if (it == files_.end()) return nullptr;
        files_.splice(files_.begin(), files_, it);
        return &files_.front();
    }

    void ForgetFileLocked(const QString& path) {
        const auto it = std::find_if(files_.begin(), files_.end(),
                                     [&](const FileVersion& f) { return f.path == path; });
        if (it == files_.end()) return;
        const uint64_t id = it->id;
        files_.erase(it);
        // A slot dropped here lives on while a thread still decodes with it.
        sources_.remove_if([id](const auto& slot) { return slot->version == id; });
        for (auto f = frames_.begin(); f != frames_.end();) {
            if (f->version != id) {
                ++f;
                continue;
            }
            bytes_ -= BytesOf(*f->frame);
            f = frames_.erase(f);
        }
    }

    std::shared_ptr<const PictureFrame> FindLocked(uint64_t version, int index) {
        const auto it = std::find_if(frames_.begin(), frames_.end(), [&](const CachedFrame& f) {
            return f.index == index && f.version == version;
        });
        if (it == frames_.end()) return nullptr;
        frames_.splice(frames_.begin(), frames_, it);
        return it->frame;
    }

    std::shared_ptr<SourceSlot> SlotLocked(uint64_t version) {
        auto it = std::find_if(sources_.begin(), sources_.end(),
                               [&](const auto& slot) { return slot->version == version; });
        if (it == sources_.end()) {
            sources_.push_front(std::make_shared<SourceSlot>(version));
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
    std::list<FileVersion> files_;  // most recently used first
    uint64_t lastVersion_ = 0;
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
