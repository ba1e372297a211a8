// SPDX-License-Identifier: MIT
// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem, loaded by Warm or at the first cue. The
// device is open only around cues (see Expect). Nothing is heard
// when SDL or an audio device is missing, or the file is missing, broken or
// of a format no cue has (see wave_check.h); a missing SDL or device is said
// once on standard error, a bad file never.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace shucks::sound {

struct CueOptions {
    // Where cue files are looked up; empty means the working directory.
    std::filesystem::path dir;
    // A cue longer than this is cut off here, so that one odd file cannot
    // hold the whole program for long. Only this much of a file is read and
    // converted. The longest cue we ship lasts 2.6 s.
    double maxSeconds = 7.5;
    // No cue blocks for longer than this, counted from the call: reading,
    // converting and a device that stalls included.
    double boundSeconds = 10.0;
    // The shared library SDL is loaded from.
    std::string library = "libSDL2-2.0.so.0";
};

// PipeWire runs its graph in cycles of the shortest latency any of its
// streams asks for. SDL's PipeWire driver asks for one device buffer, 512
// frames at 44.1 kHz, and where nothing else asks for less, as on most
// desktops, the graph then runs in cycles of 512 frames (10.7 ms): a cue
// starts up to a cycle later than in cycles of 256, and its end can be heard
// up to 15 ms after its last buffer was handed over, later than a cue is
// waited for. This asks PipeWire, through its client library's own
// variable, for cycles of 256 frames (5.3 ms at 48 kHz) on every stream the
// process makes; a player who has set that variable keeps it. It changes
// the environment, so it is called before the program starts any thread.
void AskPipeWireForShortCycles();

class CuePlayer {
    struct Device;

  public:
    CuePlayer();
    explicit CuePlayer(CueOptions options);
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Returns when the sound has been played, or at once when it cannot be.
    // Opens the device itself when it is closed. The same as Start and then
    // Wait.
    void Play(std::string_view file);

    // Loads SDL and opens the device once ahead of the first cue, so that
    // no later open is the slow first one. Costs a few tens of milliseconds;
    // call it once the program has shown its first window.
    void Warm();

    // A cue may follow soon: the device is opened now, off the calling
    // thread, and kept open about a second after the last call or the end of
    // the last cue, whichever is later; then it is closed, so that the sound
    // server can let the speaker rest. Cheap enough for every mouse move, and
    // never blocks.
    void Expect();

    // Keeps the device open for as long as it lives, for a cue that follows
    // its input too soon for an open (a click released at once).
    class Hold {
      public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold();

      private:
        friend class CuePlayer;
        Device* device_ = nullptr;
    };
    [[nodiscard]] Hold HoldOpen();

    // A cue under way. Wait returns as Play does; a cue that goes without
    // it is waited for then. Nothing else is heard meanwhile. Waited for on
    // the thread that started it.
    class Playing {
      public:
        Playing() = default;
        Playing(Playing&& other) noexcept;
        Playing& operator=(Playing&& other) noexcept;
        ~Playing();
        void Wait();

      private:
        friend class CuePlayer;
        Device* device_ = nullptr;
        std::unique_lock<std::mutex> use_;
        Hold user_;
        std::chrono::steady_clock::time_point deadline_;
    };
    // Starts the cue as Play does and returns once its sound is on its way,
    // so that the caller can get on with what follows it; or at once when
    // it cannot be heard.
    [[nodiscard]] Playing Start(std::string_view file);

  private:
    CueOptions options_;
    std::unique_ptr<Device> device_;
};

}  // namespace shucks::sound
