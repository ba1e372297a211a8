// SPDX-License-Identifier: MIT
// Replays: a deal and a script of moves played through the real game, with
// a host that writes down everything the game does outward.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "game/host.h"
#include "game/random.h"
#include "lab/parse.h"

namespace shucks::lab {

// Writes each outward call as a line: "cue FILE", "message TYPE "TITLE" "TEXT"",
// "window about" and so on. Message boxes are answered by the answerer; the
// sync hook runs before each line, so that the caller can first write what
// the game changed on the table.
class RecordingHost final : public Host {
  public:
    using Answerer = std::function<std::int16_t(std::string_view title, std::int16_t type)>;

    explicit RecordingHost(std::ostream& out);
    void SetAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
    void SetSync(std::function<void()> sync) { sync_ = std::move(sync); }

    void PlayCue(std::string_view file) override;
    std::int16_t ShowMessage(std::string_view text, std::string_view title,
                             std::int16_t type) override;
    void SetBusyCursor(bool busy) override;
    void RepaintDeck() override;
    void ShowVictory() override;
    void ShowFarewell() override;
    void ShowAbout() override;
    void ShowHelp() override;
    void EndProgram() override;

  private:
    void Sync();

    std::ostream& out_;
    Answerer answerer_;
    std::function<void()> sync_;
};

// The game's generator for a replay: the numbers that reproduce the queued
// deal, then, once they are used up, the default generator as seeded by the
// game from its clock.
class DealSource final : public UniformSource {
  public:
    // Takes the place of a deal not yet used up.
    void Queue(const Cards& deal);
    void Seed(std::uint32_t seed) override;
    double Next() override;
    // True once after each shuffle has started.
    bool TakeShuffled();

  private:
    std::array<double, kDeckSize> queued_{};
    std::size_t used_ = kDeckSize;
    SplitMixSource fresh_;
    bool shuffled_ = false;
};

struct ReplayResult {
    int exitCode = 0;  // 0, or 1 when a line of the script is not of the notation
    int wins = 0;      // games won ("Unbelievable" asked)
    int losses = 0;    // games lost ("Wimp Meter" asked)
};

// Reads a deal line, then moves (one per line), and plays them from the
// start of the program and a New Game, reading each line as it is played. A
// line outside the notation stops the replay there with a message on `err`.
// A "yes" that starts a game takes the deal line that follows it, if any;
// without one the game deals seed 0, so a replay never depends on the time.
ReplayResult RunReplay(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace shucks::lab
