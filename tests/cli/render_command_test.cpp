/*
 * Drives the program's render subcommand, which draws a watermark template onto one picture or one
 * video frame and writes a single image to -o. WriteTemplate writes the template JSON, usually
 * around Rectangle layers, and the inputs are flat pictures from FlatPicture or videos built by
 * the fixtures. Each test reads the output back with QImage and compares pixels exactly or with
 * Near. The tests cover output suffixes, keyframed movement over --at, the frame picked from a
 * video, rotated video against ffmpeg's own frame, effects applied after the layers, and refusals
 * that must leave no output and no temporary file behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <cstdlib>

#include <sys/stat.h>

#include "media_fixtures.h"

namespace {

using media_fixtures::ScratchPath;

// Exit code (-1 until set) and both streams of one render run. A success prints only the output
// path on stdout.
struct RenderRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Prepends "render" to the arguments and waits up to two minutes.
RenderRun Render(const QStringList& args) {
    QProcess process;
    process.start(TESSALY_BATCH, QStringList{"render"} + args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The effects text goes into the effects object as it is, and the layers text into the array.
// Callers must pass valid JSON fragments, and an empty layers string gives an empty array.
QString WriteTemplate(const QString& name, const QString& layers, const QString& effects = {}) {
    const QString json = R"({"format": "tessaly-watermark", "version": 1, "effects": {)" + effects +
                         R"(}, "layers": [)" + layers + "]}";
    return media_fixtures::WriteScratchFile(name, json.toUtf8());
}

// A filled rectangle between two corners, outline and fill in one colour;
// `keyframes` is the text of its keyframe array.
QString Rectangle(const QString& corners, const QString& colour, const QString& keyframes = "[]") {
    // %2 fills both FillColor and LineColor, so the outline cannot show as a different colour at
    // the edges. %3 is inserted as raw JSON.
    return QStringLiteral(R"({"kind": "shape", "ShapeKind": 2, "state": {"Points": %1,
        "Filled": 1, "FillColor": "%2", "LineColor": "%2", "LineWidth": 1}, "keyframes": %3})")
        .arg(corners, colour, keyframes);
}

// Returns an empty path if saving fails. The format is taken from the file's suffix.
QString FlatPicture(const QString& name, int w, int h, QRgb colour) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = ScratchPath(name);
    return picture.save(path) ? path : QString();
}

// Within `tolerance` on each channel.
bool Near(QRgb a, QRgb b, int tolerance) {
    // Alpha is not compared, so an opaque and a transparent pixel of the same colour count as
    // near.
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string Describe(QRgb c) {
    // The alpha byte is masked off and the rest padded to six hex digits, e.g. 0xff00ff00 gives
    // "#00ff00".
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QChar('0')).toStdString();
}

// Opaque grey (128 on each channel), the same grey the convert tests expect.
constexpr QRgb kGrey = 0xff808080;
constexpr QRgb kYellow = 0xffffff00;

}  // namespace

TEST(BatchRender, PictureInputGetsTheShapeInEveryOutputFormat) {
    const QString input = FlatPicture("render-grey.png", 64, 48, kGrey);
    const QString mark =
        WriteTemplate("render-box.tessaly.json", Rectangle("[[10, 10], [30, 30]]", "#00FF00"));
    struct Case {
        const char* suffix;
        int tolerance;  // JPEG at quality 100 is close but not exact
    };
    // "JPEG" in capitals checks that the output format is chosen from the suffix regardless of its
    // case.
    for (const Case& c : {Case{"png", 0}, Case{"bmp", 0}, Case{"jpg", 4}, Case{"JPEG", 4}}) {
        const QString output = ScratchPath(QStringLiteral("render-box.") + c.suffix);
        const RenderRun run = Render({"--watermark", mark, input, "-o", output});
        ASSERT_EQ(run.exitCode, 0) << c.suffix << ": " << run.err.toStdString();
        // Stdout holds exactly the output path followed by a newline.
        EXPECT_EQ(run.out, output + "\n");
        const QImage result(output);
        ASSERT_EQ(result.size(), QSize(64, 48)) << c.suffix;
        // (20, 20) lies inside the rectangle spanning 10..30 on both axes. The three points
        // checked below lie left-above it, to its right and below it.
        EXPECT_TRUE(Near(result.pixel(20, 20), 0xff00ff00, c.tolerance))
            << c.suffix << " " << Describe(result.pixel(20, 20));
        for (const QPoint outside : {QPoint(5, 5), QPoint(40, 20), QPoint(20, 40)})
            EXPECT_TRUE(Near(result.pixel(outside), kGrey, c.tolerance))
                << c.suffix << " " << Describe(result.pixel(outside));
    }
}

TEST(BatchRender, KeyframedShapeOnAPictureMovesWithTheTime) {
    const QString input = FlatPicture("render-moving.png", 64, 16, kGrey);
    // From x 0 at 0 s to x 40 at 2 s.
    const QString mark = WriteTemplate("render-moving.tessaly.json",
                                       Rectangle("[[0, 2], [10, 12]]", "#FFFF00",
                                                 R"([{"Time": 0, "Points": [[0, 2], [10, 12]]},
                      {"Time": 2000000, "Points": [[40, 2], [50, 12]]}])"));
    struct Case {
        QStringList at;
        int left;  // the rectangle's left edge then
    };
    // Keyframe times are in microseconds, so 2000000 is --at 2. Between the keys the edge moves
    // linearly: 0.5 s of 2 s gives x 10, and 1.5 s gives 30. No --at means time 0, and times past
    // the last key keep x 40.
    const Case cases[] = {{{}, 0},
                          {{"--at", "0"}, 0},
                          {{"--at", "0.5"}, 10},
                          {{"--at=1.5"}, 30},
                          {{"--at", "2"}, 40},
                          {{"--at", "7"}, 40}};
    for (const Case& c : cases) {
        const QString output = ScratchPath("render-moving-out.png");
        const RenderRun run =
            Render(QStringList{"--watermark", mark} + c.at + QStringList{input, "-o", output});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage result(output);
        const QString label = c.at.join(' ');
        // The rectangle is 10 wide, so left+5 is inside it and left+13 is past its right edge.
        // left-3 is checked only when it still falls on the picture.
        EXPECT_EQ(result.pixel(c.left + 5, 7), kYellow) << label.toStdString();
        EXPECT_EQ(result.pixel(c.left + 13, 7), kGrey) << label.toStdString();
        if (c.left >= 5) {
            EXPECT_EQ(result.pixel(c.left - 3, 7), kGrey) << label.toStdString();
        }
    }
}

TEST(BatchRender, VideoGivesThePictureShownAtTheTimeWithTheWatermarkAtItsTime) {
    // Red for a second, then green, then blue; 25 pictures a second.
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "render-colours.mp4";
    recipe.source = "color=c=red";
    recipe.width = 128;
    recipe.height = 48;
    recipe.seconds = "3";
    // Lime covers the whole frame from 1 s and blue from 2 s. Before that the red source shows.
    recipe.filter =
        "drawbox=c=lime:t=fill:enable='gte(t,1)',drawbox=c=blue:t=fill:enable='gte(t,2)'";
    QString why;
    const QString video = media_fixtures::MakeVideo(recipe, &why);
    ASSERT_FALSE(video.isEmpty()) << why.toStdString();
    // x 0 at 0 s to x 100 at 1 s: asked at 0.99 s, the picture shown is the
    // one of 0.96 s, and the watermark is drawn at that picture's time (x 96)
    // as a conversion draws it, not at the time asked (x 99).
    const QString mark = WriteTemplate("render-colours.tessaly.json",
                                       Rectangle("[[0, 20], [4, 30]]", "#FFFF00",
                                                 R"([{"Time": 0, "Points": [[0, 20], [4, 30]]},
                      {"Time": 1000000, "Points": [[100, 20], [104, 30]]}])"));
    struct Case {
        const char* at;
        QRgb background;
        int inside;   // a column inside the rectangle
        int outside;  // a column beside it
    };
    // At 1 s the rectangle has reached x 100..104, so column 102 is inside it and 97 is beside it.
    // The cases for 2.5 and 1000 keep it there.
    const Case cases[] = {{"0", 0xffff0000, 2, 10},
                          {"0.99", 0xffff0000, 97, 101},
                          {"1", 0xff00ff00, 102, 97},
                          {"2.5", 0xff0000ff, 102, 97},
                          {"1000", 0xff0000ff, 102, 97}};  // past the end: the last picture
    for (const Case& c : cases) {
        const QString output = ScratchPath("render-colours.png");
        const RenderRun run = Render({"--watermark", mark, "--at", c.at, video, "-o", output});
        ASSERT_EQ(run.exitCode, 0) << c.at << ": " << run.err.toStdString();
        const QImage result(output);
        ASSERT_EQ(result.size(), QSize(128, 48));
        // (60, 40) is below the rectangle's rows 20..30, so it shows only the background. The
        // tolerance of 16 allows for lossy video.
        EXPECT_TRUE(Near(result.pixel(60, 40), c.background, 16))
            << c.at << " " << Describe(result.pixel(60, 40));
        // The watermark is compared exactly because it is drawn onto the decoded picture and saved
        // as PNG.
        EXPECT_EQ(result.pixel(c.inside, 25), kYellow) << c.at;
        EXPECT_TRUE(Near(result.pixel(c.outside, 25), c.background, 16))
            << c.at << " " << Describe(result.pixel(c.outside, 25));
    }
}

TEST(BatchRender, RotatedVideoIsTurnedUprightAsFfmpegTurnsItBeforeTheWatermark) {
    const QString mark =
        WriteTemplate("render-turned.tessaly.json", Rectangle("[[2, 2], [12, 8]]", "#FF00FF"));
    for (const int rotate : {90, 180, 270}) {
        media_fixtures::VideoRecipe recipe;
        recipe.fileName = QStringLiteral("render-turned-%1.mp4").arg(rotate);
        recipe.width = 160;
        recipe.height = 96;
        recipe.rotate = rotate;
        QString why;
        const QString video = media_fixtures::MakeVideo(recipe, &why);
        ASSERT_FALSE(video.isEmpty()) << why.toStdString();

        // ffmpeg's own picture 12 (0.48 s), turned by its autorotation.
        const QString reference =
            ScratchPath(QStringLiteral("render-turned-%1-ffmpeg.png").arg(rotate));
        // The selection picks picture index 12, with its comma escaped for the filter parser.
        const auto extract =
            media_fixtures::RunTool("ffmpeg", {"-v", "error", "-y", "-i", video, "-vf",
                                               "select=eq(n\\,12)", "-frames:v", "1", reference});
        ASSERT_TRUE(extract.ok) << extract.err.toStdString();
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);

        const QString output = ScratchPath(QStringLiteral("render-turned-%1.png").arg(rotate));
        // --at 0.5 shows the picture of 0.48 s, the same picture 12 that ffmpeg extracted above.
        const RenderRun run = Render({"--watermark", mark, "--at", "0.5", video, "-o", output});
        ASSERT_EQ(run.exitCode, 0) << rotate << ": " << run.err.toStdString();
        const QImage result = QImage(output).convertToFormat(QImage::Format_RGB32);
        // Turning by 90 or 270 swaps the width and the height.
        const QSize upright = rotate == 180 ? QSize(160, 96) : QSize(96, 160);
        ASSERT_EQ(result.size(), upright) << rotate;
        ASSERT_EQ(expected.size(), upright) << rotate;

        // The watermark sits at the top left of the upright picture...
        EXPECT_EQ(result.pixel(7, 5), 0xffff00ff) << rotate;
        // ...and the rest is ffmpeg's picture, up to the rounding of two
        // colour conversions.
        int64_t difference = 0;
        int64_t count = 0;
        for (int y = 0; y < upright.height(); ++y) {
            for (int x = 0; x < upright.width(); ++x) {
                // The 16x12 corner holds the rectangle plus a margin and is left out of the
                // comparison.
                if (x < 16 && y < 12) continue;
                const QRgb a = result.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                count += 3;
            }
        }
        // The mean absolute difference per colour channel must stay below 4.
        EXPECT_LT(static_cast<double>(difference) / count, 4.0) << rotate;
    }
}

TEST(BatchRender, EffectsRunAfterTheLayersWithTheOldFilmClipBesideTheProgram) {
    const QString input = FlatPicture("render-red.png", 64, 48, 0xffff0000);
    const QString mirrored =
        WriteTemplate("render-mirrored.tessaly.json", Rectangle("[[0, 10], [10, 20]]", "#00FF00"),
                      R"("MirrorOn": 1)");
    const QString output = ScratchPath("render-mirrored.png");
    RenderRun run = Render({"--watermark", mirrored, input, "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QImage result(output);
    EXPECT_EQ(result.pixel(58, 15), 0xff00ff00u);
    EXPECT_EQ(result.pixel(5, 15), 0xffff0000u);

    // No layers at all, only the OldFilm effect.
    const QString aged = WriteTemplate("render-aged.tessaly.json", "", R"("OldFilm": 10)");
    run = Render({"--watermark", aged, input, "-o", output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("oldfilm")) << run.err.toStdString();
    // The old film drains the colour: red turns to grey.
    result = QImage(output);
    const QRgb centre = result.pixel(32, 24);
    // Red and green within 24 of each other means the red has been drained toward grey.
    EXPECT_LT(std::abs(qRed(centre) - qGreen(centre)), 24) << Describe(centre);
}

TEST(BatchRender, RefusalsSayWhyAndWriteNothing) {
    const QString picture = FlatPicture("render-input.png", 16, 16, kGrey);
    const QString mark =
        WriteTemplate("render-good.tessaly.json", Rectangle("[[1, 1], [5, 5]]", "#00FF00"));
    const QString badMark =
        WriteTemplate("render-bad.tessaly.json", R"({"kind": "shape", "state": {"Opacity": 300}})");
    // A missing picture would be burnt in as a grey square.
    const QString lostPicture = ScratchPath("render-lost.png");
    const QString lostMark =
        WriteTemplate("render-lost.tessaly.json",
                      R"({"kind": "text"}, {"kind": "image", "FileName": "render-lost.png"})");
    const QString pipeMark = ScratchPath("render-pipe.tessaly.json");
    QFile::remove(pipeMark);
    // A named pipe used as the template. Opening a FIFO to read it blocks until a writer appears,
    // so it must be refused before any read.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipeMark).constData(), 0600), 0);
    const QString junk = media_fixtures::WriteScratchFile("render-junk.mp4", "not a video");
    const QString fakePicture =
        media_fixtures::WriteScratchFile("render-fake.png", "not a picture");
    // A folder with an image's name, so writing the output there must fail.
    QDir().mkpath(ScratchPath("render-folder.png"));
    const QString out = ScratchPath("render-refused.png");
    // The input's bytes, taken beforehand, to check that the "over the input" case leaves the
    // input untouched.
    const QByteArray pictureBytes = [&] {
        QFile file(picture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString says;
    };
    // Exit 1 marks a failure to read the input or write the output. Exit 2 marks bad usage or a
    // bad or unreadable template.
    const Case cases[] = {
        {"missing input",
         {"--watermark", mark, ScratchPath("none.mp4"), "-o", out},
         1,
         "cannot read"},
        {"junk video", {"--watermark", mark, junk, "-o", out}, 1, junk},
        {"junk picture", {"--watermark", mark, fakePicture, "-o", out}, 1, fakePicture},
        {"bad template",
         {"--watermark", badMark, picture, "-o", out},
         2,
         "layers[0].state.Opacity"},
        {"missing template",
         {"--watermark", ScratchPath("none.json"), picture, "-o", out},
         2,
         "cannot open"},
        {"missing picture",
         {"--watermark", lostMark, picture, "-o", out},
         2,
         lostMark + ": layers[1].FileName: cannot read the picture " + lostPicture},
        {"template is a pipe",
         {"--watermark", pipeMark, picture, "-o", out},
         2,
         "not a regular file"},
        {"template is a folder",
         {"--watermark", media_fixtures::ScratchDir().path(), picture, "-o", out},
         2,
         "not a regular file"},
        {"no template", {picture, "-o", out}, 2, "--watermark"},
        {"no output", {"--watermark", mark, picture}, 2, "-o OUT"},
        {"no input", {"--watermark", mark, "-o", out}, 2, "INPUT"},
        {"two inputs", {"--watermark", mark, picture, picture, "-o", out}, 2, "one INPUT"},
        {"other suffix", {"--watermark", mark, picture, "-o", ScratchPath("x.gif")}, 2, ".png"},
        {"negative time", {"--watermark", mark, "--at", "-1", picture, "-o", out}, 2, "--at"},
        {"not a time", {"--watermark", mark, "--at", "soon", picture, "-o", out}, 2, "soon"},
        {"unknown option", {"--watermark", mark, "--fast", picture, "-o", out}, 2, "--fast"},
        {"value missing", {"--watermark", mark, picture, "-o"}, 2, "needs a value"},
        {"over the input", {"--watermark", mark, picture, "-o", picture}, 2, "overwrite"},
        {"missing folder",
         {"--watermark", mark, picture, "-o", ScratchPath("no-such-folder/out.png")},
         1,
         "cannot write"},
        {"folder in the way",
         {"--watermark", mark, picture, "-o", ScratchPath("render-folder.png")},
         1,
         "cannot write"},
    };
    for (const Case& c : cases) {
        const RenderRun run = Render(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
        // The shared output path must not exist after any refusal, including the cases that fail
        // late.
        EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
    }
    // The program must not create a missing output folder.
    EXPECT_FALSE(QFileInfo::exists(ScratchPath("no-such-folder")));
    EXPECT_TRUE(QFileInfo(ScratchPath("render-folder.png")).isDir());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The input picture must still hold the bytes read before the refusals ran.
    EXPECT_EQ(file.readAll(), pictureBytes);
    // No temporary file of a failed write is left behind.
    EXPECT_EQ(QDir(media_fixtures::ScratchDir().path()).entryList({"*.png.*"}), QStringList());
}
