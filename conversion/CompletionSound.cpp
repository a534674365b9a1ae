#include "conversion/CompletionSound.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>

namespace {

constexpr int kPollMs = 50;

}  // namespace

CompletionSound::CompletionSound(QObject* parent) : QObject(parent) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CompletionSound::CheckQueue);
    tail_.setSingleShot(true);
    connect(&tail_, &QTimer::timeout, this, &CompletionSound::CloseDevice);
}

CompletionSound::~CompletionSound() {
    CloseDevice();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CompletionSound::Play(const QString& path) {
    CloseDevice();
    if (!QFileInfo(path).isFile()) return false;
    if (!audioStarted_) {
        // SDL must leave Ctrl-C to the program (the batch command stops on it).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioStarted_ = true;
    }

    SDL_AudioSpec wave{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(QFile::encodeName(path).constData(), &wave, &samples, &length)) return false;
    SDL_AudioSpec obtained{};
    // Any device format will do: SDL converts the wave to it.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wave, &obtained, 0);
    const bool queued = device_ != 0 && SDL_QueueAudio(device_, samples, length) == 0;
    SDL_FreeWAV(samples);
    if (!queued) {
        CloseDevice();
        return false;
    }
    tailMs_ = obtained.freq > 0 ? static_cast<int>(obtained.samples * 1000LL / obtained.freq) : 0;
    SDL_PauseAudioDevice(device_, 0);
    poll_.start();
    return true;
}

void CompletionSound::CheckQueue() {
    if (device_ == 0 || SDL_GetQueuedAudioSize(device_) > 0) return;
    // The queue is empty once the device has taken its last buffer; let that
    // buffer sound before closing.
    poll_.stop();
    tail_.start(tailMs_ + kPollMs);
}

void CompletionSound::CloseDevice() {
    poll_.stop();
    tail_.stop();
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}
