// SPDX-License-Identifier: MIT
#include "sound/cue_player.h"
#include "sound/graph_cycle.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
    X(NewAudioStream)           \
    X(AudioStreamPut)           \
    X(AudioStreamFlush)         \
    X(AudioStreamGet)           \
    X(FreeAudioStream)          \
    X(OpenAudioDevice)          \
    X(CloseAudioDevice)         \
    X(GetAudioDeviceStatus)     \
    X(GetCurrentAudioDriver)    \
    X(SetThreadPriority)        \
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
// A stream that restarts after running dry plays as soon as its first
// buffer is in, whatever the buffer's size, on PulseAudio and on ALSA's pulse
// plugin; large buffers there ride out a busy machine without a gap.
// PipeWire, by its own protocol or through pipewire-pulse, instead runs its
// graph at the latency the stream asks for, so a smaller buffer is heard
// sooner there (1024 frames put the first sample 19 ms after the call through
// pipewire-pulse, 512 frames 10 ms). On SDL's own PipeWire driver the
// latency asked for is no longer the buffer's: see AskPipeWireForShortCycles.
constexpr Uint16 kWantedFrames = 1024;
constexpr Uint16 kPipeWireFrames = 512;
// Time granted beyond a cue's own length before a device that stopped
// taking data is given up on. A sound server may take a second and a half to
// start its first stream, and the cue is still heard whole.
constexpr auto kStallSlack = std::chrono::seconds(2);
// PulseAudio, and ALSA's pulse plugin in front of it, drop the first
// milliseconds written to a stream that has run dry (up to 6 ms seen on a
// busy machine): each cue starts with this much silence there, so that what
// is dropped is not the cue's own start. PipeWire asks for every buffer it
// plays and drops nothing, through pipewire-pulse as well.
constexpr double kLeadInSeconds = 0.008;
// How long the device stays open after the last input that may bring a cue,
// or after the last cue. Every cue follows a press (the release of a drop, a
// click on OK, a key) by far more than an open takes; a second covers the
// message boxes and windows a cue is followed by, and the next move a player
// makes, without keeping the speaker awake for long.
constexpr auto kKeepOpen = std::chrono::seconds(1);

// How one kind of sound server is fed. `drain` is how long after its last
// buffer was handed over the last sample of a cue can still be on its way to
// the speaker, beyond the cue's own length; waiting longer holds the table
// back after the cue has ended. PulseAudio plays a restarted stream's buffer
// at once (at most 1 ms later seen), and mostly so through ALSA's pulse
// plugin; there, now and then, the stream starts later than its first
// buffers were taken, which the callbacks cannot see: on a busy machine one
// farewell of 29 began 6.8 ms later after its release than the others, and
// its window closed 0.4 ms before the cue had ended. SDL's ALSA driver
// therefore waits 3 ms longer than its PulseAudio driver. PipeWire plays
// a buffer in the graph cycle after the one that asked for it, so the last
// one is heard for up to a whole buffer of the device as SDL opened it,
// plus the given margin. Through pipewire-pulse the server's own queue comes
// on top of that: 15 ms seen on an idle machine, and a wait one buffer and
// 2 ms long let a farewell window close as its cue was still ending on a
// busy one. Those drains hold for PipeWire's graph in cycles of
// kShortCycle, as the program asks for (see AskPipeWireForShortCycles).
// Another program or the server's settings may hold it in longer cycles,
// and the last sample is then heard later by more than each cycle is
// longer: up to 22 ms after it was due in cycles of 10.7 ms, 32 ms in
// cycles of 21.3 ms, through pipewire-pulse, on a busy machine. The wait
// then grows by `drainPerCycle` times what the cycle is longer than
// kShortCycle, the cycle told by the cue's own callbacks (none where 0). A
// quarter more was enough on SDL's own driver; through pipewire-pulse, in
// cycles of 21.3 ms, a farewell whose stream had just been opened again was
// heard to its end 14.6 ms after a wait that long had ended, so there the
// wait grows by two and a half times as much.
//
// SDL 2.26's own PipeWire driver hands PipeWire one buffer a cycle, however
// long the cycle: in cycles longer than a buffer, a cue is heard in pieces,
// the rest of each cycle silent (at 1024 frames, 11.6 ms of sound in every
// 21.3 ms, the cue lasting twice its length). Where `fitsCycle`, a cue that
// tells a cycle a buffer does not cover, or one that half a buffer would,
// has the device opened again after it with the buffer that fits; so does
// the silence handed after the first open (see Warm), before any cue.
struct Feeding {
    Uint16 frames;
    double leadInSeconds;
    std::chrono::milliseconds drain;
    bool drainsOneBuffer;
    double drainPerCycle;
    bool fitsCycle;
};
constexpr Feeding kPulseAudioFeeding{kWantedFrames, kLeadInSeconds, std::chrono::milliseconds(4),
                                     false, 0.0, false};
constexpr Feeding kAlsaFeeding{kWantedFrames, kLeadInSeconds, std::chrono::milliseconds(7), false,
                               0.0, false};
constexpr Feeding kPipeWireFeeding{kPipeWireFrames, 0.0, std::chrono::milliseconds(2), true, 1.25,
                                   true};
constexpr Feeding kPipeWirePulseFeeding{kPipeWireFrames, 0.0, std::chrono::milliseconds(16), false,
                                        2.5, false};
// PipeWire's longest cycle is 42.7 ms (2048 frames at 48 kHz).
constexpr Uint16 kLongestPipeWireFrames = 4096;
// Buffers of silence handed after the first open to tell the cycle: some
// 280 ms at a buffer of 512 frames. A cue asked for meanwhile ends them.
constexpr int kTellCycleBuffers = 24;
constexpr auto kTellCycleFor = std::chrono::milliseconds(600);
// 256 frames at PipeWire's usual 48 kHz.
constexpr auto kShortCycle = std::chrono::microseconds(5333);

// The header of a wave, all the chunks before its sound, lies in this many
// bytes at its start; the sound itself is read up to what is played.
constexpr std::size_t kHeadBytes = 1u << 20;
// Converted a piece at a time, so that a long cue never needs its whole
// length twice over in memory.
constexpr std::size_t kConvertBytes = 256u * 1024u;

using Clock = std::chrono::steady_clock;

struct WaveBuffer {
    const Sdl& sdl;
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;

    explicit WaveBuffer(const Sdl& library) : sdl(library) {}
    WaveBuffer(const WaveBuffer&) = delete;
    WaveBuffer& operator=(const WaveBuffer&) = delete;
    ~WaveBuffer() { Free(); }
    void Free() {
        if (data != nullptr) {
            sdl.FreeWAV(data);
            data = nullptr;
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

// The first `frames` frames of the decoded wave in the device's format. SDL's
// audio stream, fed a piece at a time, keeps what it converts small; with
// 2.26, a flushed stream that resamples keeps its last few hundred frames to
// itself, so the wave is followed by silence that pushes them out, and the
// result cut back to the wave's own length.
std::vector<Uint8> Convert(const Sdl& sdl, const SDL_AudioSpec& from, const Uint8* data,
                           std::size_t frames, const SDL_AudioSpec& to) {
    std::vector<Uint8> out;
    const std::size_t inFrame = (SDL_AUDIO_BITSIZE(from.format) / 8u) * from.channels;
    const std::size_t outFrame = (SDL_AUDIO_BITSIZE(to.format) / 8u) * to.channels;
    const auto outFrames = static_cast<std::size_t>(std::llround(
        static_cast<double>(frames) * to.freq / static_cast<double>(from.freq)));
    if (inFrame == 0 || outFrame == 0 || outFrames == 0) {
        return out;
    }
    SDL_AudioStream* stream = sdl.NewAudioStream(from.format, from.channels, from.freq,
                                                 to.format, to.channels, to.freq);
    if (stream == nullptr) {
        return out;
    }
    out.resize(outFrames * outFrame);
    std::size_t got = 0;
    auto drain = [&] {
        while (got < out.size()) {
            const int n = sdl.AudioStreamGet(stream, out.data() + got,
                                             static_cast<int>(std::min(out.size() - got,
                                                                       kConvertBytes)));
            if (n <= 0) {
                return n == 0;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    const std::size_t piece = std::max<std::size_t>(1, kConvertBytes / inFrame) * inFrame;
    const std::size_t total = frames * inFrame;
    bool ok = true;
    for (std::size_t at = 0; ok && at < total; at += piece) {
        const auto n = static_cast<int>(std::min(piece, total - at));
        ok = sdl.AudioStreamPut(stream, data + at, n) == 0 && drain();
    }
    // A tenth of a second of the wave's own silence (unsigned 8-bit sits at 128).
    const std::vector<Uint8> silence(static_cast<std::size_t>(from.freq / 10) * inFrame,
                                     from.format == AUDIO_U8 ? 0x80 : 0x00);
    ok = ok && sdl.AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0 &&
         sdl.AudioStreamFlush(stream) == 0 && drain();
    sdl.FreeAudioStream(stream);
    if (!ok) {
        out.clear();
        return out;
    }
    out.resize(got - got % outFrame);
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


// Whether the server SDL's PulseAudio driver talks to is PipeWire's
// pipewire-pulse, which names itself "PulseAudio (on PipeWire x.y.z)". SDL
// does not say, so the server is asked over a connection of our own, made
// with the same library SDL has loaded and the same environment; it costs a
// few milliseconds, once, when the device is opened, and never waits longer
// than kAskFor. When the answer does not come, the server is taken for
// PulseAudio itself, whose feeding is the safe one (it merely starts cues
// later on PipeWire).
bool PulseServerIsPipeWire() {
    constexpr auto kAskFor = std::chrono::milliseconds(250);
    void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (pulse == nullptr) {
        return false;
    }
#define SHUCKS_PA_FUNCTIONS(X) \
    X(pa_mainloop_new)         \
    X(pa_mainloop_get_api)     \
    X(pa_mainloop_prepare)     \
    X(pa_mainloop_poll)        \
    X(pa_mainloop_dispatch)    \
    X(pa_mainloop_free)        \
    X(pa_context_new)          \
    X(pa_context_connect)      \
    X(pa_context_get_state)    \
    X(pa_context_get_server_info) \
    X(pa_context_disconnect)   \
    X(pa_context_unref)        \
    X(pa_operation_unref)
#define SHUCKS_PA_LOOKUP(name) \
    const auto name = reinterpret_cast<decltype(&::name)>(dlsym(pulse, #name));
    SHUCKS_PA_FUNCTIONS(SHUCKS_PA_LOOKUP)
#undef SHUCKS_PA_LOOKUP
#define SHUCKS_PA_FOUND(name) name != nullptr &&
    if (!(SHUCKS_PA_FUNCTIONS(SHUCKS_PA_FOUND) true)) {
        return false;
    }
#undef SHUCKS_PA_FOUND
#undef SHUCKS_PA_FUNCTIONS
    struct Answer {
        bool done = false;
        bool pipewire = false;
    } answer;
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr) {
        return false;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "shucks-solitaire");
    if (context != nullptr &&
        pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto until = Clock::now() + kAskFor;
        bool asked = false;
        while (!answer.done) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                pa_operation* op = pa_context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* self) {
                        auto* a = static_cast<Answer*>(self);
                        a->done = true;
                        a->pipewire = info != nullptr && info->server_name != nullptr &&
                                      std::string_view(info->server_name).find("PipeWire") !=
                                          std::string_view::npos;
                    },
                    &answer);
                if (op == nullptr) {
                    break;
                }
                pa_operation_unref(op);
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                until - Clock::now());
            if (left.count() <= 0 || pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
                break;
            }
        }
        pa_context_disconnect(context);
    }
    if (context != nullptr) {
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return answer.pipewire;
}
}  // namespace

// SDL's PipeWire driver runs the audio callback on a thread of its own at
// ordinary priority, and PipeWire asks that thread for the next buffer once
// per graph cycle (5.3 ms with a recording client on the same sink). With
// every core busy it was woken too late often enough to leave gaps of one or
// two cycles in about one cue in five; SDL's other drivers raise their audio
// thread themselves. A low real-time priority, below PipeWire's own threads,
// is asked for directly, then through SDL (which asks RealtimeKit for it on a
// desktop); the thread plays on as it is when neither is allowed.
void RaiseThisThread(decltype(&SDL_SetThreadPriority) sdlRaise) {
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
        sdlRaise(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    }
}

// What the audio callback plays, shared with SDL's audio thread. Between
// cues the callback waits inside itself, so that SDL's thread neither runs
// nor feeds the device silence, and the device restarts with the next cue's
// first sample instead of after the silence already buffered (SDL keeps a
// paused device fed with silence, and a cue queued behind it is heard up to
// 40 ms late).
struct Feed {
    std::mutex lock;
    std::condition_variable changed;
    bool playing = false;  // a cue is on, or its last buffer is on its way
    bool closing = false;  // the device is being closed: never wait again
    std::vector<Uint8> cue;
    std::size_t at = 0;
    double bytesPerSecond = 1.0;
    // The latest time the cue's last sample can reach the device's output, as
    // the callbacks so far tell: each buffer is handed no earlier than it is
    // played, so the rest of the cue plays after it at the earliest.
    std::optional<Clock::time_point> lastSampleDue;
    bool handedAll = false;
    // The graph's cycle, as this cue's callbacks tell it.
    GraphCycle cycle;
    Uint8 silence = 0;
    // Set on a device of SDL's PipeWire driver until its first callback.
    decltype(&SDL_SetThreadPriority) raise = nullptr;
    // Callbacks that hand silence at once, while no cue is on, instead of
    // waiting for one: on that driver the first after each open. A stream of
    // that driver whose first buffer came late, held back until the first
    // cue, lost that cue's first graph cycle (4.9 ms) in 8 of 120 first cues
    // on a busy machine; with the first buffer handed at once, none of 400
    // did. It costs one buffer of silence per open, which holds up only a
    // cue asked for within a buffer of the open. After the first open of all
    // (see Warm) more of them tell the graph's cycle; a cue ends them.
    int handAtOnce = 0;
    // When those were asked for.
    GraphCycle openCycle;

    static void SDLCALL Callback(void* self, Uint8* out, int len) {
        static_cast<Feed*>(self)->Fill(out, static_cast<std::size_t>(std::max(len, 0)));
    }

    void Fill(Uint8* out, std::size_t len) {
        std::unique_lock<std::mutex> hold(lock);
        if (raise != nullptr) {
            const auto sdlRaise = std::exchange(raise, nullptr);
            hold.unlock();
            RaiseThisThread(sdlRaise);
            hold.lock();
        }
        changed.wait(hold, [this] { return playing || closing || handAtOnce > 0; });
        if (!playing && handAtOnce > 0) {
            openCycle.Asked(Clock::now());
            std::fill(out, out + len, silence);
            if (--handAtOnce == 0) {
                changed.notify_all();
            }
            return;
        }
        std::size_t n = 0;
        const auto now = Clock::now();
        if (playing) {
            cycle.Asked(now);
        }
        if (playing && at < cue.size()) {
            const auto rest = std::chrono::duration<double>(
                static_cast<double>(cue.size() - at) / bytesPerSecond);
            const auto due = now + std::chrono::duration_cast<Clock::duration>(rest);
            lastSampleDue = lastSampleDue ? std::max(*lastSampleDue, due) : due;
            n = std::min(len, cue.size() - at);
            std::copy_n(cue.data() + at, n, out);
            at += n;
            if (at == cue.size()) {
                handedAll = true;
                changed.notify_all();
            }
        }
        std::fill(out + n, out + len, silence);
    }
};

// The library, the audio subsystem and the one output device. The library,
// once loaded, and the subsystem, once up, stay until the player goes away
// (but see quitsWithDevice). The device is open only around cues: a stream
// left connected, even one fed nothing, keeps the sound server's sink
// running, and the server can never suspend it. Opening it anew at each cue
// would delay the cue instead (a PipeWire stream takes 7 to 17 ms to open),
// so the input that comes before every cue asks for it ahead (Expect), and a
// keeper thread opens it then and closes it once it has been idle for
// kKeepOpen.
struct CuePlayer::Device {
    // ---- Guarded by `use`: held by whoever calls SDL on the device, for a
    // whole cue, an open or a close.
    std::mutex use;
    std::string library;
    bool looked = false;
    bool toldUnavailable = false;
    std::optional<Sdl> sdl;
    bool sdlUp = false;
    // SDL's disk and dummy drivers write a file or nothing: there is no
    // device for a server to suspend, and the disk driver truncates its file
    // at every open, where a recording of the whole run is wanted. Their
    // device stays open from its first open on.
    bool staysOpen = false;
    // SDL's ALSA driver runs a thread of its own that looks for new sound
    // cards every few seconds for as long as the audio subsystem is up (2 CPU
    // ticks in 20 s of idle table); with that driver the subsystem is shut
    // down with the device, and brought up again at the next open (which
    // then costs a few milliseconds more, still far less than a press leads
    // its cue by). The other drivers wait for the server without a cost.
    bool quitsWithDevice = false;
    // Whether SDL's PulseAudio driver talks to pipewire-pulse; asked once.
    std::optional<bool> pulseIsPipeWire;
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};
    Feeding feeding = kPulseAudioFeeding;
    // The buffer SDL's PipeWire driver is opened with (see fitsCycle).
    Uint16 pipeWireFrames = kPipeWireFrames;
    // Owned here and kept at one address for as long as a device calls it.
    Feed feed;

    // ---- Guarded by `want`, which is never held across a call into SDL, so
    // that Expect does not wait for an open or a close in progress.
    std::mutex want;
    std::condition_variable wanted;
    bool open = false;        // id != 0, as last set under `use`
    bool keepOpen = false;    // staysOpen, as last set under `use`
    bool openAsked = false;   // the keeper is to open the device
    bool openFailed = false;  // the last open failed: Expect asks no more until one succeeds
    bool reopenAsked = false; // the keeper is to open the device again once no cue is on
    bool cycleAsked = false;  // the keeper is to tell the cycle from the silence after Warm's open
    int users = 0;            // cues being played and Holds alive
    Clock::time_point idleUntil{};
    bool stopping = false;
    std::thread keeper;

    explicit Device(std::string name) : library(std::move(name)) {}
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        {
            const std::lock_guard<std::mutex> hold(want);
            stopping = true;
        }
        wanted.notify_all();
        if (keeper.joinable()) {
            keeper.join();
        }
        const std::lock_guard<std::mutex> hold(use);
        Close();
        if (sdlUp) {
            sdl->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    // ---- The keeper -----------------------------------------------------------------------

    // With `want` held.
    void StartKeeper() {
        if (!keeper.joinable() && !stopping) {
            keeper = std::thread([this] { Keep(); });
        }
    }

    // With `want` held: the device is to be open now and for kKeepOpen more.
    // True when the keeper must be woken to open it.
    bool AskOpen() {
        idleUntil = std::max(idleUntil, Clock::now() + kKeepOpen);
        if (open || openAsked || openFailed) {
            return false;
        }
        openAsked = true;
        StartKeeper();
        return true;
    }

    void Expect() {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> hold(want);
            wake = AskOpen();
        }
        if (wake) {
            wanted.notify_all();
        }
    }

    void Acquire(bool ask) {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> hold(want);
            ++users;
            wake = ask && AskOpen();
            StartKeeper();
        }
        if (wake) {
            wanted.notify_all();
        }
    }

    // The idle time starts again when the last user is done.
    void Release() {
        {
            const std::lock_guard<std::mutex> hold(want);
            --users;
            idleUntil = std::max(idleUntil, Clock::now() + kKeepOpen);
        }
        wanted.notify_all();
    }

    // With `use` held: tells the keeper what was opened or closed.
    void Tell(std::optional<bool> failed) {
        const std::lock_guard<std::mutex> hold(want);
        open = id != 0;
        keepOpen = staysOpen;
        if (failed) {
            openFailed = *failed;
        }
    }

    void Keep() {
        std::unique_lock<std::mutex> hold(want);
        while (!stopping) {
            if (openAsked) {
                openAsked = false;
                hold.unlock();
                {
                    const std::lock_guard<std::mutex> device(use);
                    if (Library() != nullptr) {
                        Ready();
                    } else {
                        Tell(true);
                    }
                }
                hold.lock();
                continue;
            }
            if (cycleAsked && users == 0) {
                cycleAsked = false;
                hold.unlock();
                FitFirstBuffer();
                hold.lock();
                continue;
            }
            if (reopenAsked && users == 0) {
                reopenAsked = false;
                hold.unlock();
                {
                    const std::lock_guard<std::mutex> device(use);
                    Reopen();
                }
                hold.lock();
                continue;
            }
            if (!open || keepOpen || users > 0) {
                wanted.wait(hold);
                continue;
            }
            if (Clock::now() < idleUntil) {
                wanted.wait_until(hold, idleUntil);
                continue;
            }
            // Closing joins SDL's audio thread and may take a few
            // milliseconds, some 90 on SDL's ALSA driver, where shutting
            // SDL's audio down then takes 10 to 330 ms more; a cue asked for
            // meanwhile waits for both on `use` and opens the device again
            // itself. Input that came during the close found the device still
            // open and asked for nothing: it has the device opened again at
            // once, and SDL's audio is left up for it. Through ALSA, 7 of 10
            // first drops of a game under load had their press come during
            // the close; when they waited for the shut-down as well, the cue
            // was heard up to 140 ms after the release.
            hold.unlock();
            {
                const std::lock_guard<std::mutex> device(use);
                bool idle = false;
                {
                    const std::lock_guard<std::mutex> again(want);
                    idle = users == 0 && Clock::now() >= idleUntil;
                }
                if (idle) {
                    Close();
                    bool input = false;
                    {
                        const std::lock_guard<std::mutex> again(want);
                        input = Clock::now() < idleUntil;
                        openAsked = openAsked || (input && !openFailed);
                    }
                    if (!input && quitsWithDevice && sdlUp) {
                        sdl->QuitSubSystem(SDL_INIT_AUDIO);
                        sdlUp = false;
                    }
                }
            }
            hold.lock();
        }
    }

    // After Warm's open of SDL's PipeWire driver, on the keeper: the silence
    // handed then tells the graph's cycle, and a buffer that does not fit it
    // is replaced before the first cue, which is then heard whole too.
    void FitFirstBuffer() {
        std::optional<Clock::duration> cycle;
        {
            std::unique_lock<std::mutex> hold(feed.lock);
            feed.changed.wait_for(hold, kTellCycleFor, [this] { return feed.handAtOnce == 0; });
            feed.handAtOnce = 0;
            cycle = feed.openCycle.Cycle();
        }
        const std::lock_guard<std::mutex> device(use);
        if (FitBufferTo(cycle)) {
            Reopen();
        }
    }

    // ---- The device, with `use` held ----------------------------------------------------------

    // The library's functions, or nullptr when it cannot be loaded (then
    // every cue is silent, as without an audio device). Looked for once.
    const Sdl* Library() {
        if (!looked) {
            looked = true;
            sdl = LoadSdl(library);
        }
        return sdl ? &*sdl : nullptr;
    }

    // An open device is closed and opened again, with the buffer it now wants.
    void Reopen() {
        if (id != 0) {
            Close();
            Ready();
        }
    }

    void Close() {
        if (id == 0) {
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(feed.lock);
            feed.closing = true;
        }
        feed.changed.notify_all();
        sdl->CloseAudioDevice(id);
        id = 0;
        {
            const std::lock_guard<std::mutex> hold(feed.lock);
            feed.closing = false;
            feed.playing = false;
        }
        Tell(std::nullopt);
    }

    // True when a device is open and usable. Tried again on every cue, so a
    // device that appears later is picked up. The library is loaded.
    bool Ready() {
        const bool ready = Open();
        Tell(!ready);
        return ready;
    }

    bool Open() {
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
        if (id != 0) {
            return true;
        }
        const char* driver = sdl->GetCurrentAudioDriver();
        const std::string_view name = driver != nullptr ? driver : "";
        staysOpen = name == "disk" || name == "dummy";
        quitsWithDevice = name == "alsa";
        if (name == "pulseaudio" && !pulseIsPipeWire) {
            pulseIsPipeWire = PulseServerIsPipeWire();
        }
        feeding = name == "pipewire"                         ? kPipeWireFeeding
                  : name == "pulseaudio" && *pulseIsPipeWire ? kPipeWirePulseFeeding
                  : name == "alsa"                           ? kAlsaFeeding
                                                             : kPulseAudioFeeding;
        const bool pipeWire = name == "pipewire";
        if (pipeWire) {
            // Real-time, not only the highest ordinary priority: see
            // RaiseThisThread.
            sdl->SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
        }
        SDL_AudioSpec wanted{};
        // The same rate on SDL's PipeWire driver, although PipeWire then
        // resamples in the program's own node: asked for the output's 48 kHz
        // instead, cues played no better on a busy machine (no gap inside a
        // cue at either rate once the callback's thread was raised, and the
        // first cue after an open losing its first graph cycle now and then
        // at both).
        wanted.freq = kWantedRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kWantedChannels;
        wanted.samples = pipeWire ? pipeWireFrames : feeding.frames;
        wanted.callback = &Feed::Callback;
        wanted.userdata = &feed;
        spec = SDL_AudioSpec{};
        id = sdl->OpenAudioDevice(nullptr, 0, &wanted, &spec, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (id == 0) {
            return false;
        }
        if (!(spec.freq > 0 && spec.channels > 0 && SDL_AUDIO_BITSIZE(spec.format) > 0)) {
            Close();
            return false;
        }
        {
            const std::lock_guard<std::mutex> hold(feed.lock);
            feed.silence = spec.silence;
            feed.bytesPerSecond = BytesPerSecond();
            feed.raise = pipeWire ? sdl->SetThreadPriority : nullptr;
            feed.handAtOnce = pipeWire ? 1 : 0;
            feed.openCycle.Reset();
        }
        // Never paused: a paused device is fed silence by SDL itself. The
        // callback waits until there is a cue.
        sdl->PauseAudioDevice(id, 0);
        return true;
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

    // With feed.lock held, once the cue has been handed over.
    Clock::duration Drain(std::optional<Clock::duration> cycle) const {
        Clock::duration drain = feeding.drain;
        if (feeding.drainsOneBuffer && spec.freq > 0) {
            // A buffer grown to fit a long cycle adds nothing to what the
            // cycle adds: in cycles of 21.3 ms, with buffers of 1024 frames,
            // the last sample was heard at most 26 ms after it was due.
            const Uint16 frames = std::min(spec.samples, feeding.frames);
            drain += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(frames) / spec.freq));
        }
        if (feeding.drainPerCycle > 0.0 && cycle && *cycle > kShortCycle) {
            drain += std::chrono::duration_cast<Clock::duration>(feeding.drainPerCycle *
                                                                 (*cycle - kShortCycle));
        }
        return drain;
    }

    // Where `fitsCycle`: the buffer the cycle wants, from kPipeWireFrames
    // up, the shortest that lasts as long as the cycle. True when that is
    // another buffer than the device is opened with.
    bool FitBufferTo(std::optional<Clock::duration> cycle) {
        if (!feeding.fitsCycle || !cycle || spec.freq <= 0) {
            return false;
        }
        Uint16 frames = kPipeWireFrames;
        while (frames < kLongestPipeWireFrames &&
               std::chrono::duration<double>(static_cast<double>(frames) / spec.freq) < *cycle) {
            frames = static_cast<Uint16>(frames * 2);
        }
        return std::exchange(pipeWireFrames, frames) != frames;
    }

    double BytesPerSecond() const {
        return static_cast<double>(spec.freq) * spec.channels *
               (SDL_AUDIO_BITSIZE(spec.format) / 8);
    }

    // Hands the cue to the callback and returns at once with the time by
    // which it must have ended, `deadline` or sooner.
    Clock::time_point Begin(std::vector<Uint8> samples, Clock::time_point deadline) {
        const std::size_t frame = (SDL_AUDIO_BITSIZE(spec.format) / 8u) * spec.channels;
        const auto lead = static_cast<std::size_t>(feeding.leadInSeconds * spec.freq) * frame;
        samples.insert(samples.begin(), lead, spec.silence);
        const auto length = std::chrono::duration<double>(static_cast<double>(samples.size()) /
                                                          BytesPerSecond());
        deadline = std::min(
            deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(length) +
                          std::chrono::duration_cast<Clock::duration>(kStallSlack));
        const std::lock_guard<std::mutex> hold(feed.lock);
        feed.cue = std::move(samples);
        feed.at = 0;
        feed.lastSampleDue.reset();
        feed.handedAll = false;
        feed.cycle.Reset();
        feed.handAtOnce = 0;
        feed.playing = true;
        feed.changed.notify_all();
        return deadline;
    }

    // Waits for the cue Begin handed over to end, or for `deadline`: returns
    // once its last sample has had time to be heard, and the device then
    // waits for the next cue without being fed.
    void Finish(Clock::time_point deadline) {
        std::unique_lock<std::mutex> hold(feed.lock);
        bool refit = false;
        if (feed.changed.wait_until(hold, deadline, [this] { return feed.handedAll; })) {
            const auto cycle = feed.cycle.Cycle();
            const auto heard = *feed.lastSampleDue + Drain(cycle);
            feed.changed.wait_until(hold, std::min(heard, deadline), [] { return false; });
            refit = FitBufferTo(cycle);
        }
        feed.playing = false;
        feed.cue = {};
        feed.at = 0;
        hold.unlock();
        if (refit) {
            {
                const std::lock_guard<std::mutex> again(want);
                reopenAsked = true;
            }
            wanted.notify_all();
        }
    }
};

void AskPipeWireForShortCycles() {
    // Read by PipeWire's client library whenever a stream is made, over the
    // latency SDL itself gives the stream. As a time, not a count of frames:
    // at a graph rate of 48 kHz it asks for 278 frames, and PipeWire's cycle
    // is then 256 frames, as at 44.1 kHz.
    setenv("PIPEWIRE_LATENCY", "256/44100", 0);
}

CuePlayer::CuePlayer() : CuePlayer(CueOptions{}) {}

CuePlayer::CuePlayer(CueOptions options)
    : options_(std::move(options)), device_(std::make_unique<Device>(options_.library)) {}

CuePlayer::~CuePlayer() = default;

void CuePlayer::Warm() {
    bool tellCycle = false;
    {
        const std::lock_guard<std::mutex> hold(device_->use);
        if (device_->Library() != nullptr && device_->Ready() && device_->feeding.fitsCycle) {
            const std::lock_guard<std::mutex> feed(device_->feed.lock);
            device_->feed.handAtOnce = kTellCycleBuffers;
            device_->feed.openCycle.Reset();
            device_->feed.changed.notify_all();
            tellCycle = true;
        }
    }
    if (tellCycle) {
        const std::lock_guard<std::mutex> want(device_->want);
        device_->cycleAsked = true;
    }
    // The open above was the slow first one; the device is closed again once
    // idle, like after any cue.
    device_->Acquire(false);
    device_->Release();
}

void CuePlayer::Expect() {
    device_->Expect();
}

CuePlayer::Hold CuePlayer::HoldOpen() {
    device_->Acquire(true);
    Hold hold;
    hold.device_ = device_.get();
    return hold;
}

CuePlayer::Hold::Hold(Hold&& other) noexcept : device_(std::exchange(other.device_, nullptr)) {}

CuePlayer::Hold& CuePlayer::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        if (device_ != nullptr) {
            device_->Release();
        }
        device_ = std::exchange(other.device_, nullptr);
    }
    return *this;
}

CuePlayer::Hold::~Hold() {
    if (device_ != nullptr) {
        device_->Release();
    }
}

CuePlayer::Playing CuePlayer::Start(std::string_view file) {
    Playing playing;
    const auto asked = Clock::now();
    const auto deadline =
        asked + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(std::max(0.0, options_.boundSeconds)));
    // The header first, then exactly the part that is played: a long file is
    // never read, decoded or converted past its first maxSeconds.
    std::optional<files::FileStart> start = files::ReadStart(file, kHeadBytes, options_.dir);
    if (!start) {
        return playing;
    }
    WaveCheck check = CheckWaveStart(start->bytes, start->size);
    if (check.fault != WaveFault::None) {
        return playing;
    }
    const std::size_t wanted = CutLength(check.layout, options_.maxSeconds);
    if (wanted > start->bytes.size()) {
        start = files::ReadStart(file, wanted, options_.dir);
        if (!start) {
            return playing;
        }
        // Checked again: the file may have changed between the two reads.
        check = CheckWaveStart(start->bytes, start->size);
        if (check.fault != WaveFault::None ||
            CutLength(check.layout, options_.maxSeconds) > start->bytes.size()) {
            return playing;
        }
    }
    CutWaveInPlace(start->bytes, check.layout, options_.maxSeconds);
    const Sdl* sdl = nullptr;
    {
        const std::lock_guard<std::mutex> hold(device_->use);
        sdl = device_->Library();
    }
    if (sdl == nullptr) {
        const std::string why = "cannot load " + options_.library;
        device_->SayUnavailable(why.c_str());
        return playing;
    }
    WaveBuffer wave(*sdl);
    const bool decoded = DecodeWave(start->bytes, wave);
    start.reset();  // the file's bytes are no longer needed once decoded
    if (!decoded) {
        return playing;
    }
    const Uint32 frameBytes = (SDL_AUDIO_BITSIZE(wave.spec.format) / 8u) * wave.spec.channels;
    if (frameBytes == 0 || wave.spec.freq <= 0) {
        return playing;
    }
    // ADPCM's last block may decode to more frames than were asked for.
    const double maxFrames = std::floor(std::max(0.0, options_.maxSeconds) * wave.spec.freq);
    const auto frames = static_cast<std::size_t>(
        std::min<double>(static_cast<double>(wave.bytes / frameBytes), maxFrames));
    if (frames == 0) {
        return playing;
    }
    // Counted as a user first, so that the keeper does not close the device
    // between this cue's open and its start. The cue opens a closed device
    // itself, or waits on `use` for the keeper's open in progress.
    device_->Acquire(false);
    Hold user;
    user.device_ = device_.get();
    std::unique_lock<std::mutex> use(device_->use);
    if (!device_->Ready()) {
        device_->SayUnavailable(sdl->GetError());
        return playing;
    }
    std::vector<Uint8> samples = Convert(*sdl, wave.spec, wave.data, frames, device_->spec);
    wave.Free();
    if (samples.empty() || Clock::now() >= deadline) {
        return playing;
    }
    playing.deadline_ = device_->Begin(std::move(samples), deadline);
    playing.device_ = device_.get();
    playing.use_ = std::move(use);
    playing.user_ = std::move(user);
    return playing;
}

void CuePlayer::Play(std::string_view file) {
    Start(file).Wait();
}

CuePlayer::Playing::Playing(Playing&& other) noexcept
    : device_(std::exchange(other.device_, nullptr)),
      use_(std::move(other.use_)),
      user_(std::move(other.user_)),
      deadline_(other.deadline_) {}

CuePlayer::Playing& CuePlayer::Playing::operator=(Playing&& other) noexcept {
    if (this != &other) {
        Wait();
        device_ = std::exchange(other.device_, nullptr);
        use_ = std::move(other.use_);
        user_ = std::move(other.user_);
        deadline_ = other.deadline_;
    }
    return *this;
}

CuePlayer::Playing::~Playing() {
    Wait();
}

void CuePlayer::Playing::Wait() {
    if (device_ != nullptr) {
        std::exchange(device_, nullptr)->Finish(deadline_);
    }
    // The device is left to the keeper, and to the next cue, only now.
    if (use_.owns_lock()) {
        use_.unlock();
    }
    user_ = Hold();
}

}  // namespace shucks::sound
