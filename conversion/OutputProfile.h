#pragma once
// The profile builder: turns the output window's choices and the facts the
// job list stored for one input into the settings of one conversion task and
// its output file name. It probes nothing; the only outside fact it reads is
// which output names already exist on disk.

#include <QSet>
#include <QString>
#include <cstdint>

#include "conversion/JobRecord.h"
#include "conversion/OutputFormats.h"
#include "media/EncodeOptions.h"

// The output window's choices as item texts (see OutputFormats.h for the
// lists); the defaults are the window's initial choices. Texts outside the
// lists are read the same way, so the batch command can pass e.g. "1000x500".
struct OutputChoices {
    // In brackets: the control each choice comes from.
    QString format = kOutputFormats[kDefaultFormatIndex].item;  // output format (`ComboBox_format`)
    QString frameSize = kKeepOriginal;                          // frame size (`cboFrameSize`)
    QString videoBitrate = kKeepOriginal;                       // kbit/s (`VideoBitrate`)
    QString videoEncoder = kAuto;                               // video encoder (`Video_Encoder`)
    QString frameRate = "29.97";                                // frame rate (`grpFrameRate`)
    QString aspectRatio = kAuto;                                // aspect ratio (`grpAspectRatio`)
    QString channels = "Stereo";                                // channels (`grpAudioChannels`)
    QString sampleRate = "48000";                               // sample rate (`Audio_SampleRate`)
    QString audioBitrate = "128";                               // kbit/s (`AudioBitrate`)
    QString audioEncoder = kAuto;                               // audio encoder (`Audio_Encoder`)
    QString volume = kKeepOriginal;                             // audio volume (`AudioVolume`)
    QString norm = kAuto;                                       // TV norm (`Norm`): no effect
    bool toFolder = true;  // "To Folder " (true) or "Original Image Folder(s)"
    QString folder;        // destination folder (`Edit1`); the window fills it from `OutputDIR`
};

// Output paths given out during one run. The disk alone cannot tell, since
// no task has created its file yet when the next job is named.
class NameRegistry {
  public:
    // Given earlier in this run, or present on disk (a dangling link too).
    bool IsTaken(const QString& path) const;
    void Claim(const QString& path);

  private:
    QSet<QString> given_;
};

// The naming rule (media/OutputName.h): the first name the registry does
// not hold, which is then claimed in it. This is the name the task plans
// with; the encoder creates the file when the task starts and follows the
// rule on when another run took the name meanwhile.
QString ChooseOutputName(const QString& base, const QString& suffix, const QString& sourcePath,
                         NameRegistry& taken);

// Letterbox / pillarbox: where a w0 x h0 picture goes, keeping its
// proportions, on a W x H canvas with even padding on each side.
struct FrameFit {
    int innerWidth = 0;
    int innerHeight = 0;
    int left = 0;
    int top = 0;
};
FrameFit FitIntoFrame(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight);

struct Profile {
    TOutputOptions output;
    TInputOptions input;
};

// Settings for one job. Call once per job, in list order, with the same
// registry for the whole run; the output name is claimed in it.
Profile BuildProfile(const OutputChoices& choices, const TList_item& job, NameRegistry& taken);
