// SPDX-License-Identifier: MIT
#include "sound/cue_player.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/runtime_files.h"
#include "sound/wave_check.h"

namespace shucks::sound {

namespace {

// SDL is looked up when the first cue is played rather than linked: linking
// it makes the program load the whole audio, video and codec stack it
// depends on before the first window can appear.
#define SHUCKS_SDL_FUNCTIONS(X) \
    X(SetMainReady)             \
    X(SetHint)                  \
    X(GetError)                 \
    X(InitSubSystem)            \
    X(QuitSubSystem)            \
    X(EventState)               \
    X(RWFromConstMem)           \
    X(LoadWAV_RW)               \
    X(FreeWAV)                  \
    X(BuildAudioCVT)            \
    X(ConvertAudio)             \
    X(OpenAudioDevice)          \
    X(CloseAudioDevice)         \
    X(GetAudioDeviceStatus)     \
    X(QueueAudio)               \
    X(GetQueuedAudioSize)       \
    X(ClearQueuedAudio)         \
    X(PauseAudioDevice)

struct Sdl {
#define SHUCKS_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
    SHUCKS_SDL_FUNCTIONS(SHUCKS_SDL_POINTER)
#undef SHUCKS_SDL_POINTER
};

// Every function the player uses, or nothing when the library or one of them
// is missing. The library is never unloaded: SDL and the sound servers'
// client libraries it brings in are not made to go away while the process
// runs.
std::optional<Sdl> LoadSdl(const std::string& name) {
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    Sdl sdl;
    bool complete = true;
#define SHUCKS_SDL_LOOKUP(name)                                                       \
    sdl.name = reinterpret_cast<decltype(&SDL_##name)>(dlsym(library, "SDL_" #name)); \
    complete = complete && sdl.name != nullptr;
    SHUCKS_SDL_FUNCTIONS(SHUCKS_SDL_LOOKUP)
#undef SHUCKS_SDL_LOOKUP
    if (!complete) {
        return std::nullopt;
    }
    // The program has its own main(); Qt owns the signals and the events.
    sdl.SetMainReady();
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A wave whose data ends early is refused instead of played in part.
    sdl.SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    return sdl;
}

// What we ask the device for; SDL may hand back something else, and every
// cue is converted to whatever it did hand back.
constexpr int kWantedRate = 44100;
constexpr Uint8 kWantedChannels = 2;
// Small device buffers keep the start of a cue close to the call.
constexpr Uint16 kWantedFrames = 512;
// Time granted beyond a cue's own length before a device that stopped
// taking data is given up on. A sound server may take a second and a half to
// start its first stream, and the cue is still heard whole.
constexpr auto kStallSlack = std::chrono::seconds(2);

struct WaveBuffer {
    const Sdl& sdl;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;

    explicit WaveBuffer(const Sdl& library) : sdl(library) {}
    WaveBuffer(const WaveBuffer&) = delete;
    WaveBuffer& operator=(const WaveBuffer&) = delete;
    ~WaveBuffer() {
        if (data != nullptr) {
            sdl.FreeWAV(data);
        }
    }
};

// Decodes the wave file held in memory, which CheckWave has accepted; false
// for anything SDL cannot read, truncated files included (the truncation
// hint is set to "strict").
bool DecodeWave(const std::string& bytes, WaveBuffer& wave) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    SDL_RWops* rw = wave.sdl.RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        return false;
    }
    return wave.sdl.LoadWAV_RW(rw, 1, &wave.spec, &wave.data, &wave.bytes) != nullptr;
}

// SDL's audio converter rather than an audio stream: with 2.26, a flushed
// stream that resamples keeps its last few hundred frames to itself, and the
// end of every cue would go unheard.
std::vector<Uint8> Convert(const Sdl& sdl, const SDL_AudioSpec& from, const Uint8* data,
                           Uint32 bytes, const SDL_AudioSpec& to) {
    std::vector<Uint8> out;
    SDL_AudioCVT cvt;
    const int need = sdl.BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format,
                                       to.channels, to.freq);
    if (need < 0) {
        return out;
    }
    if (need == 0) {
        out.assign(data, data + bytes);
        return out;
    }
    if (cvt.len_mult <= 0 ||
        static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(cvt.len_mult) >
            static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        return out;
    }
    out.resize(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult));
    std::copy(data, data + bytes, out.begin());
    cvt.buf = out.data();
    cvt.len = static_cast<int>(bytes);
    if (sdl.ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) {
        out.clear();
        return out;
    }
    out.resize(static_cast<std::size_t>(cvt.len_cvt));
    return out;
}

// On a machine without a sound card, ALSA's library prints a block of
// error lines for every failed open of a device, so for every cue; the player
// says once itself that sound is unavailable instead.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// Only when SDL has loaded ALSA's library (its ALSA driver is the one that
// opens devices); the library stays loaded while SDL's audio is up.
void QuietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (alsa == nullptr) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&SilentAlsa);
    }
}

}  // namespace

// The library, the audio subsystem and the one output device, all brought
// up on the first cue that can be played and kept until the player goes
// away: opening a device anew for every cue would delay each start
// noticeably.
struct CuePlayer::Device {
    bool looked = false;
    bool toldUnavailable = false;
    std::optional<Sdl> sdl;
    bool sdlUp = false;
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        Close();
        if (sdlUp) {
            sdl->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    // The library's functions, or nullptr when it cannot be loaded (then
    // every cue is silent, as without an audio device). Looked for once.
    const Sdl* Library(const std::string& name) {
        if (!looked) {
            looked = true;
            sdl = LoadSdl(name);
        }
        return sdl ? &*sdl : nullptr;
    }

    void Close() {
        if (id != 0) {
            sdl->CloseAudioDevice(id);
            id = 0;
        }
    }

    // True when a device is open and usable. Tried again on every cue, so a
    // device that appears later is picked up. The library is loaded.
    bool Ready() {
        if (!sdlUp) {
            if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
                return false;
            }
            sdlUp = true;
            QuietAlsa();
            // Nobody pumps SDL's event queue (Qt runs the program's events);
            // keep device notices from piling up in it.
            sdl->EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
            sdl->EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
        }
        // A device that was unplugged reports itself stopped: start afresh.
        if (id != 0 && sdl->GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) {
            Close();
        }
        if (id == 0) {
            SDL_AudioSpec wanted{};
            wanted.freq = kWantedRate;
            wanted.format = AUDIO_S16SYS;
            wanted.channels = kWantedChannels;
            wanted.samples = kWantedFrames;
            wanted.callback = nullptr;  // cues are queued
            spec = SDL_AudioSpec{};
            id = sdl->OpenAudioDevice(nullptr, 0, &wanted, &spec, SDL_AUDIO_ALLOW_ANY_CHANGE);
            if (id == 0) {
                return false;
            }
        }
        return spec.freq > 0 && spec.channels > 0 && SDL_AUDIO_BITSIZE(spec.format) > 0;
    }

    // One line on standard error the first time no cue can be heard, and
    // nothing after: a game without sound goes on as usual.
    void SayUnavailable(const char* why) {
        if (toldUnavailable) {
            return;
        }
        toldUnavailable = true;
        std::fprintf(stderr, "%s: sound is unavailable (%s); the game goes on without it.\n",
                     program_invocation_short_name, why);
    }

    double BytesPerSecond() const {
        return static_cast<double>(spec.freq) * spec.channels *
               (SDL_AUDIO_BITSIZE(spec.format) / 8);
    }

    // Plays what is queued to its end: the queue runs dry once the device
    // has taken the last buffer, and that buffer still has to be heard.
    void WaitUntilPlayed(std::size_t bytes) {
        using Clock = std::chrono::steady_clock;
        const double rate = BytesPerSecond();
        const auto length = std::chrono::duration<double>(static_cast<double>(bytes) / rate);
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(length) + kStallSlack;
        while (true) {
            const Uint32 queued = sdl->GetQueuedAudioSize(id);
            if (queued == 0) {
                break;
            }
            if (Clock::now() > deadline) {
                sdl->ClearQueuedAudio(id);
                break;
            }
            // Sleep for about half of what is left, in steps fine enough to
            // notice the end within a millisecond or two.
            const double leftMs = 1000.0 * queued / rate;
            const auto step = std::clamp(leftMs / 2.0, 1.0, 20.0);
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(step));
        }
        const double bufferMs = 1000.0 * spec.samples / spec.freq;
        std::this_thread::sleep_for(
            std::chrono::duration<double, std::milli>(2.0 * bufferMs + 1.0));
    }
};

CuePlayer::CuePlayer() : CuePlayer(CueOptions{}) {}

CuePlayer::CuePlayer(CueOptions options)
    : options_(std::move(options)), device_(std::make_unique<Device>()) {}

CuePlayer::~CuePlayer() = default;

void CuePlayer::Play(std::string_view file) {
    const std::optional<std::string> bytes = files::Read(file, files::kMaxFileBytes, options_.dir);
    if (!bytes) {
        return;
    }
    const WaveCheck check = CheckWave(*bytes);
    if (check.fault != WaveFault::None) {
        return;
    }
    const Sdl* sdl = device_->Library(options_.library);
    if (sdl == nullptr) {
        const std::string why = "cannot load " + options_.library;
        device_->SayUnavailable(why.c_str());
        return;
    }
    WaveBuffer wave(*sdl);
    if (!DecodeWave(CutWave(*bytes, check.layout, options_.maxSeconds), wave)) {
        return;
    }
    const Uint32 frameBytes = (SDL_AUDIO_BITSIZE(wave.spec.format) / 8u) * wave.spec.channels;
    if (frameBytes == 0 || wave.spec.freq <= 0) {
        return;
    }
    // Cut before converting, so a long file costs no more than the cap.
    const double maxFrames = std::floor(std::max(0.0, options_.maxSeconds) * wave.spec.freq);
    const Uint32 frames = static_cast<Uint32>(
        std::min<double>(static_cast<double>(wave.bytes / frameBytes), maxFrames));
    if (frames == 0) {
        return;
    }
    if (!device_->Ready()) {
        device_->SayUnavailable(sdl->GetError());
        return;
    }
    const std::vector<Uint8> samples =
        Convert(*sdl, wave.spec, wave.data, frames * frameBytes, device_->spec);
    if (samples.empty()) {
        return;
    }
    const SDL_AudioDeviceID id = device_->id;
    sdl->ClearQueuedAudio(id);
    if (sdl->QueueAudio(id, samples.data(), static_cast<Uint32>(samples.size())) != 0) {
        return;
    }
    sdl->PauseAudioDevice(id, 0);
    device_->WaitUntilPlayed(samples.size());
    // Paused between cues: the device plays silence and nothing else.
    sdl->PauseAudioDevice(id, 1);
}

}  // namespace shucks::sound
