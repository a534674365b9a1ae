#include "layers/image/PictureSource.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>

#include "layers/Geometry.h"
#include "layers/PictureFile.h"
#include "layers/image/GifAnimation.h"

namespace {

// Qt's PNG and JPEG readers decode a file that was cut short (a download
// that stopped) without a word, filling the rows it lacks. Such a picture is
// refused rather than burnt into every video half grey: a PNG must hold its
// end chunk, a JPEG its end-of-image marker, near the end of the file.
bool CutShort(const QString& path, const QByteArray& format) {
    const char* end = format == "png" ? "IEND" : format == "jpeg" ? "\xFF\xD9" : nullptr;
    if (!end) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;
    constexpr qint64 kTail = 4096;
    file.seek(std::max<qint64>(0, file.size() - kTail));
    return !file.read(kTail).contains(end);
}

class GifSource : public PictureSource {
  public:
    explicit GifSource(std::unique_ptr<GifAnimation> animation)
        : animation_(std::move(animation)) {}

    int FrameCount() const override { return animation_->FrameCount(); }
    int StoredDelay() const override { return animation_->FirstDelay(); }
    QImage Frame(int index) override { return animation_->Compose(index); }

  private:
    std::unique_ptr<GifAnimation> animation_;
};

class ReaderSource : public PictureSource {
  public:
    // Reads the first frame at once: readers tell a frame's delay only once
    // they have read it.
    static std::unique_ptr<ReaderSource> Open(const QString& path) {
        std::unique_ptr<ReaderSource> source(new ReaderSource(path));
        source->Rewind();
        if (CutShort(path, source->reader_->format())) return nullptr;
        source->first_ = source->reader_->read();
        if (source->first_.isNull()) return nullptr;
        source->next_ = 1;
        source->count_ = std::max(1, source->reader_->imageCount());
        source->delay_ = static_cast<int>(RoundToInt(source->reader_->nextImageDelay() / 10.0));
        return source;
    }

    int FrameCount() const override { return count_; }
    int StoredDelay() const override { return delay_; }

    QImage Frame(int index) override {
        if (index == 0) return first_;
        if (index < 0 || index >= count_) return {};
        if (index < next_) Rewind();
        // Readers with random access skip ahead; the others read in order.
        if (index > next_ && reader_->jumpToImage(index)) next_ = index;
        QImage image;
        for (; next_ <= index; ++next_) {
            image = reader_->read();
            if (image.isNull()) {
                // The reader's position is unknown now: start again next time.
                next_ = count_;
                return {};
            }
        }
        return image;
    }

  private:
    explicit ReaderSource(QString path) : path_(std::move(path)) {}

    void Rewind() {
        reader_ = std::make_unique<QImageReader>(path_);
        reader_->setDecideFormatFromContent(true);
        next_ = 0;
    }

    QString path_;
    std::unique_ptr<QImageReader> reader_;
    QImage first_;
    int next_ = 0;
    int count_ = 1;
    int delay_ = 0;
};

}  // namespace

std::unique_ptr<PictureSource> PictureSource::Open(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    if (GifAnimation::IsGif(file.peek(6))) {
        if (auto animation = GifAnimation::Open(file.readAll()))
            return std::make_unique<GifSource>(std::move(animation));
    }
    file.close();
    return ReaderSource::Open(path);
}

std::optional<PictureFrame> ReadFrame(PictureSource& source, int index) {
    const QImage image = source.Frame(std::clamp(index, 0, source.FrameCount() - 1));
    if (image.isNull()) return std::nullopt;
    PictureFrame frame = SplitAlpha(image);
    frame.frameCount = source.FrameCount();
    frame.frameDelay = std::max(3, source.StoredDelay());
    return frame;
}
