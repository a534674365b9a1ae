#pragma once
// The output window's item lists and the format table as data. The item
// texts are what the profile builder reads, so the window, the batch command
// and the builder share these very strings.

#include <QString>
#include <cstdint>

// Item lists of the output window's controls, in their order.
inline constexpr const char* kFrameSizeItems[] = {
    "Keep Original",      "128x96 - sqcif",     "160x120 - qqvga",    "176x144 - qcif",
    "320x200 - cga",      "320x240 - qvga",     "352x288 - cif",      "640x350 - ega",
    "640x480 - vga",      "704x576 - 4cif",     "720x480 - NTSC",     "720x576 - PAL/SECAM",
    "800x600 - svga",     "852x480 - hd480",    "1024x768 - xga",     "1280x720 - hd720",
    "1280x1024 - sxga",   "1366x768 - wxga",    "1600x1024 - wsxga",  "1600x1200 - uxga",
    "1920x1080 - hd1080", "1920x1200 - wuxga",  "2048x1536 - qxga",   "2560x1600 - woxga",
    "2560x2048 - qsxga",  "3200x2048 - wqsxga", "3840x2400 - wquxga", "5120x4096 - hsxga",
    "6400x4096 - whsxga", "7680x4800 - whuxga",
};
inline constexpr const char* kVideoBitrateItems[] = {
    "Keep Original", "64",    "128",   "256",   "384",   "512",   "640",   "768",   "900",
    "1200",          "1500",  "2000",  "2500",  "3000",  "4000",  "6000",  "8000",  "10000",
    "12000",         "15000", "20000", "25000", "30000", "35000", "40000", "45000", "50000",
};
inline constexpr const char* kVideoEncoderItems[] = {"Auto", "DivX", "XviD", "H264", "MPEG4"};
inline constexpr const char* kFrameRateItems[] = {"Keep Original", "10", "12",    "15",
                                                  "23.97",         "25", "29.97", "30"};
inline constexpr const char* kAspectRatioItems[] = {"Auto", "4:3", "16:9", "37:20", "47:20"};
inline constexpr const char* kChannelItems[] = {"Keep Original", "Mono", "Stereo",
                                                "5.1 Channel Surround"};
inline constexpr const char* kSampleRateItems[] = {"Keep Original", "8000",  "11025",
                                                   "22050",         "44100", "48000"};
inline constexpr const char* kAudioBitrateItems[] = {
    "Keep Original", "16",  "32",  "64",  "80",  "96",  "128",
    "160",           "192", "256", "320", "360", "400", "480"};
inline constexpr const char* kAudioEncoderItems[] = {"Auto", "AAC", "AC3", "FLAC", "MP3"};
inline constexpr const char* kVolumeItems[] = {"Keep Original", "255", "225", "200", "180",
                                               "150",           "100", "50",  "0"};
// `Norm` is hidden and has no effect; kept so the window carries all controls.
inline constexpr const char* kNormItems[] = {"Auto", "PAL", "NTSC"};

inline constexpr const char* kKeepOriginal = "Keep Original";
inline constexpr const char* kAuto = "Auto";

// Destination modes (`RadioButton1` / `RadioButton2`); the trailing blank
// of "To Folder " is part of the caption.
inline constexpr const char* kOriginalFolderCaption = "Original Image Folder(s)";
inline constexpr const char* kToFolderCaption = "To Folder ";

// Video CD and DVD get FFmpeg's target presets plus the frame size, rate and
// sample rate of `DiscRule`.
enum class DiscTarget { None, Vcd, Dvd };

// One row of the format table. Empty texts and -1 force nothing; the forced
// settings replace the user's choices for the same members.
struct OutputFormat {
    const char* item;         // `ComboBox_format` item text
    const char* container;    // FFmpeg muxer the file is written with
    const char* videoCodec;   // forced video encoder
    const char* videoPreset;  // forced encoder preset
    const char* audioCodec;   // forced audio encoder
    int channels;
    int sampleRate;
    int64_t audioBitRate;  // bit/s
    const char* frameSize;
    bool flashSampleRates;  // only 11025, 22050 or 44100 Hz; anything else becomes 22050
    DiscTarget disc;
};

inline constexpr OutputFormat kOutputFormats[] = {
    {"AVI  (*.avi) Audio Video Interleaved", "avi", "", "", "", -1, -1, -1, "", false,
     DiscTarget::None},
    {"MPG (*.mpg) Moving Pictures Experts Group", "mpeg", "", "", "", -1, -1, -1, "", false,
     DiscTarget::None},
    {"MP4  (*.mp4) Optimized for portable device", "mp4", "", "", "", -1, -1, -1, "", false,
     DiscTarget::None},
    {"WMV  (*.wmv) Windows media video", "asf", "wmv2", "", "wmav2", -1, -1, -1, "", false,
     DiscTarget::None},
    {"MKV  (*.mkv) Matroska video", "matroska", "libx264", "libx264-default", "", -1, -1, -1, "",
     false, DiscTarget::None},
    {"MOV  (*.mov) Apple QuickTime format", "mov", "", "", "", -1, -1, -1, "", false,
     DiscTarget::None},
    {"RM   (*.rm) RealMedia", "rm", "rv20", "", "", -1, -1, -1, "", false, DiscTarget::None},
    {"3GP  (*.3gp) 3GPP file format", "3gp", "", "", "", 1, 8000, 7400, "128x96", false,
     DiscTarget::None},
    {"FLV  (*.flv) Flash Video", "flv", "", "", "", -1, -1, -1, "", true, DiscTarget::None},
    {"SWF  (*.swf) ShockWave Flash", "swf", "", "", "", -1, -1, -1, "", true, DiscTarget::None},
    {"VCD  (*.mpg) Video compact disc", "vcd", "", "", "", -1, -1, -1, "", false, DiscTarget::Vcd},
    {"DVD  (*.vob) Video object", "dvd", "", "", "", -1, -1, -1, "", false, DiscTarget::Dvd},
};
inline constexpr int kDefaultFormatIndex = 0;

struct DiscRule {
    DiscTarget disc;
    const char* target;         // FFmpeg target preset
    const char* keepFrameSize;  // frame size when Resolution is "Keep Original"
    int sampleRate;
    const char* fallbackNorm;  // when "auto" cannot decide
};
inline constexpr DiscRule kDiscRules[] = {
    {DiscTarget::Vcd, "vcd", "352x240", 44100, "ntsc"},
    {DiscTarget::Dvd, "dvd", "720x480", 48000, "ntsc"},
};

// Frame sizes that decide the disc norm and its frame rate, for both disc
// formats: each is a standard picture size of one TV system. Any other size
// leaves the norm to "auto" and the Frame Rate choice in force.
struct DiscNormSize {
    const char* frameSize;
    const char* norm;
    const char* frameRate;
};
inline constexpr DiscNormSize kDiscNormSizes[] = {
    {"352x240", "ntsc", "29.97"},
    {"720x480", "ntsc", "29.97"},
    {"352x288", "pal", "25"},
    {"720x576", "pal", "25"},
};

// The row whose item text is `item`; nullptr for a text not in the table.
const OutputFormat* FindOutputFormat(const QString& item);
// The rule of a disc format; nullptr for DiscTarget::None.
const DiscRule* FindDiscRule(DiscTarget disc);

// The encoder this FFmpeg build offers for an encoder name the profiles
// carry. Debian's FFmpeg has no "libfaac" and no AMR encoders (the 3GP
// muxer's default audio), so both become the native "aac", which 3GP and
// every other AAC-carrying container accept. Names already present come
// back unchanged.
QString AvailableEncoder(const QString& name);
