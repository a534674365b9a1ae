// Every combination the output window and the batch command offer, on a
// tiny input: the twelve formats with every video and audio encoder choice,
// absurd frame sizes, bit rates, sample rates and channel counts. Each is
// either refused when its task is created, with a text saying why, or
// converts to a file ffprobe reads with the codecs that were planned. No
// refused or failed task leaves a file behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

#include "conversion/OutputProfile.h"
#include "conversion/Probe.h"
#include "encoder_fixtures.h"
#include "media_fixtures.h"

namespace {

using namespace media_fixtures;

// One entry of the matrix: the label a failed check reports, and the window choices that produce
// it.
struct Combination {
    QString label;  // "MOV / H264 / FLAC / 48000 Hz ..."
    OutputChoices choices;
};

// Returns the text before the first space, for example the format word at the start of a format
// item.
QString FirstWord(const char* item) {
    return QString::fromLatin1(item).section(' ', 0, 0);
}

// For each row of kOutputFormats, builds every video and audio encoder pair, seven frame sizes,
// two extreme bit rates set on video and audio together, mono and 5.1 audio variants, and three
// frame rates. Each entry starts from the default choices and changes only the folder, the format
// and the varied fields.
std::vector<Combination> Combinations(const QString& folder) {
    std::vector<Combination> all;
    const auto add = [&](const OutputFormat& row, const QString& what,
                         const std::function<void(OutputChoices&)>& change) {
        // change runs here, while the caller's loop variables still hold their current values, so
        // the lambdas below can capture video, audio, size and rate by reference.
        Combination c{FirstWord(row.item) + " / " + what, {}};
        c.choices.folder = folder;
        c.choices.format = row.item;
        change(c.choices);
        all.push_back(c);
    };
    for (const OutputFormat& row : kOutputFormats) {
        for (const char* video : kVideoEncoderItems)
            for (const char* audio : kAudioEncoderItems)
                add(row, QStringLiteral("%1 / %2").arg(video, audio), [&](OutputChoices& c) {
                    c.videoEncoder = video;
                    c.audioEncoder = audio;
                });
        for (const char* size :
             {"99999x99999", "65536x2", "2x65536", "8193x8", "1x1", "3x3", "7x5"})
            add(row, size, [&](OutputChoices& c) { c.frameSize = size; });
        for (const char* rate : {"1", "999999999"})
            add(row, QStringLiteral("%1 kbit/s").arg(rate), [&](OutputChoices& c) {
                c.videoBitrate = rate;
                c.audioBitrate = rate;
            });
        // The container's own audio encoder everywhere; the chosen ones in
        // Matroska, which holds them all.
        for (const char* audio : kAudioEncoderItems) {
            // Containers other than matroska run only the kAuto entry; matroska gets both variants
            // for every audio encoder item.
            if (audio != QLatin1String(kAuto) && row.container != QLatin1String("matroska"))
                continue;
            add(row, QStringLiteral("%1 mono 8000 Hz").arg(audio), [&](OutputChoices& c) {
                c.audioEncoder = audio;
                c.channels = "Mono";
                c.sampleRate = "8000";
            });
            add(row, QStringLiteral("%1 5.1 keep rate").arg(audio), [&](OutputChoices& c) {
                c.audioEncoder = audio;
                c.channels = kChannelItems[3];
                c.sampleRate = kKeepOriginal;
            });
        }
        for (const char* rate : {"Keep Original", "10", "23.97"})
            add(row, QStringLiteral("%1 frame/s").arg(rate),
                [&](OutputChoices& c) { c.frameRate = rate; });
    }
    return all;
}

// What makes two profiles convert the same way (the name aside).
QString SettingsKey(const TOutputOptions& o) {
    // The output file name is left out, so combinations that would differ only in their file name
    // share one key; the fields are joined with '|' in a fixed order.
    return QStringList{o.FileSuffix,
                       o.Container,
                       o.VideoCodec,
                       o.VideoPreset,
                       o.VideoCodecTag,
                       QStringLiteral("%1x%2").arg(o.FrameSize.width()).arg(o.FrameSize.height()),
                       QStringLiteral("%1/%2").arg(o.FrameRate.num).arg(o.FrameRate.den),
                       QStringLiteral("%1:%2").arg(o.DisplayAspect.num).arg(o.DisplayAspect.den),
                       QString::number(o.VideoBitRate),
                       PadFilterText(o.Pad),
                       o.AudioCodec,
                       QString::number(o.Channels),
                       QString::number(o.SampleRate),
                       QString::number(o.AudioBitRate),
                       o.TargetPreset,
                       o.TargetNorm}
        .join('|');
}

// The codec ffprobe names for what an encoder writes.
QString CodecOf(const QString& encoder) {
    static const QMap<QString, QString> kNames{{"libx264", "h264"},
                                               {"libxvid", "mpeg4"},
                                               {"libmp3lame", "mp3"},
                                               {"libvorbis", "vorbis"},
                                               {"flv", "flv1"}};
    // Encoders missing from the map are taken to share their codec's name and are returned
    // unchanged.
    return kNames.value(encoder, encoder);
}

// Returns the codec name of the first stream of that type in ffprobe's JSON, or an empty text when
// the file has no such stream.
QString StreamCodec(const ProbeView& view, const QString& type) {
    for (const QJsonValue& s : view.json.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject().value("codec_name").toString();
    return {};
}

// An accepted task, kept with its label so a failed check can say which combination it came from.
struct Planned {
    QString label;
    TOutputOptions output;  // as the encoder will use it
};

}  // namespace

TEST(OutputMatrix, EveryCombinationIsRefusedWithATextOrConvertsToAReadableFile) {
    EnsureApplication();
    QString errors;
    VideoRecipe recipe;
    recipe.fileName = "matrix-src.mp4";
    recipe.width = 64;
    recipe.height = 48;
    recipe.seconds = "0.2";
    recipe.audio = true;
    // A 64x48 source of 0.2 seconds with audio keeps each of the many conversions short.
    const QString source = MakeVideo(recipe, &errors);
    ASSERT_FALSE(source.isEmpty()) << errors.toStdString();
    const ProbeResult probed = ProbeVideoFile(source);
    ASSERT_TRUE(probed.job.has_value()) << probed.error.toStdString();
    const QString folder = ScratchPath("matrix-out");
    ASSERT_TRUE(QDir().mkpath(folder));

    // Two encoders, one a core, each working through its half of the tasks.
    Encoder encoders[2];
    std::vector<Planned> planned[2];
    QSet<QString> seen;
    NameRegistry names;
    int refused = 0, tried = 0;
    for (const Combination& c : Combinations(folder)) {
        // BuildProfile takes names from the registry it is given; a throwaway registry here stops
        // the duplicate check from using up names in names, which the real profiles draw from.
        NameRegistry scratch;
        if (seen.contains(SettingsKey(BuildProfile(c.choices, *probed.job, scratch).output)))
            continue;
        seen.insert(SettingsKey(BuildProfile(c.choices, *probed.job, scratch).output));
        ++tried;
        const Profile profile = BuildProfile(c.choices, *probed.job, names);
        // tried is incremented before it is used, so the first distinct setting goes to
        // encoders[1] and the second to encoders[0]; planned uses the same index.
        Encoder& encoder = encoders[tried % 2];
        const int task = encoder.AddTask(profile.input);
        ASSERT_GE(task, 0) << encoder.LastError().toStdString();
        // A refused output must come with an error text. The task is removed at once, so the next
        // AddTask on this encoder reuses its number.
        if (!encoder.SetTaskOutput(task, profile.output, {})) {
            ++refused;
            EXPECT_FALSE(encoder.LastError().isEmpty()) << c.label.toStdString();
            encoder.RemoveLastTask();
            continue;
        }
        // TaskOutput is read back from the encoder, so the expected codecs below come from the
        // output as the encoder accepted it.
        planned[tried % 2].push_back({c.label, encoder.TaskOutput(task)});
    }

    std::vector<TTerminateInfo> ends[2];
    int running = 2;
    QEventLoop loop;
    for (int i = 0; i < 2; ++i) {
        // Each encoder reports every task with a task number of 0 or more, and the end of its
        // whole run with -1; the loop quits once both runs have ended.
        QObject::connect(&encoders[i], &Encoder::terminated, &loop,
                         [&, i](const TTerminateInfo& info) {
                             if (info.task >= 0) ends[i].push_back(info);
                             if (info.task == -1 && --running == 0) loop.quit();
                         });
        ASSERT_TRUE(encoders[i].Start());
    }
    // A ten-minute limit. If it fires, running stays above zero and the next assertion fails.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(running, 0);

    QSet<QString> outputs;
    for (int i = 0; i < 2; ++i) {
        // Each encoder reports one end per accepted task; refused tasks were removed, so they
        // report nothing.
        ASSERT_EQ(ends[i].size(), planned[i].size());
        for (const TTerminateInfo& end : ends[i]) {
            // end.task can index planned[i] because entries were pushed there in the same order
            // the encoder numbered its tasks.
            const Planned& p = planned[i][static_cast<size_t>(end.task)];
            SCOPED_TRACE(p.label.toStdString());
            EXPECT_TRUE(end.finished) << end.error.toStdString();
            // A failed task has no file to probe, and its failure is already recorded above.
            if (!end.finished) continue;
            outputs.insert(end.outputFile);
            const ProbeView view = Probe(end.outputFile);
            // Both streams must carry the planned codec, with encoder names translated to the
            // names ffprobe reports.
            EXPECT_EQ(StreamCodec(view, "video"), CodecOf(p.output.VideoCodec));
            EXPECT_EQ(StreamCodec(view, "audio"), CodecOf(p.output.AudioCodec));
        }
    }
    // Only the converted files are in the folder, none of them empty.
    QSet<QString> present;
    // Only regular files are listed; directories in the folder are not counted.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        present.insert(file.filePath());
        EXPECT_GT(file.size(), 0) << file.filePath().toStdString();
    }
    // Equal sets mean that each finished task's file exists and that the folder holds no other
    // file.
    EXPECT_EQ(present, outputs);
    // Shows how many settings were left after duplicates were skipped, and how they split between
    // converted and refused.
    std::cout << tried << " distinct settings: " << outputs.size() << " converted, " << refused
              << " refused\n";
}
