// SPDX-License-Identifier: MIT
// A scripted stand-in for the window side of the game: it records every call
// the engine makes, in order, and answers the message boxes from a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/host.h"

namespace shucks::test {

struct HostEvent {
    enum class Kind : std::uint8_t {
        Cue,
        Message,
        BusyCursor,
        RepaintDeck,
        Victory,
        Farewell,
        About,
        Help,
        EndProgram,
    };

    Kind kind = Kind::Cue;
    std::string text;       // the cue's file name, or the message's text
    std::string title;      // the message's title
    std::int16_t type = 0;  // the message's type; for the cursor 1 = busy, 0 = default

    friend bool operator==(const HostEvent&, const HostEvent&) = default;
};

std::string Describe(const HostEvent& event);
std::ostream& operator<<(std::ostream& out, const HostEvent& event);
// Picked up by GoogleTest when it prints a failed comparison.
void PrintTo(const HostEvent& event, std::ostream* out);

// Builders for the expected side of a comparison.
namespace ev {
HostEvent Cue(std::string_view file);
HostEvent Message(std::string_view text, std::string_view title, std::int16_t type);
HostEvent Busy(bool busy);
HostEvent Repaint();
HostEvent Victory();
HostEvent Farewell();
HostEvent About();
HostEvent Help();
HostEvent End();
}  // namespace ev

class FakeHost final : public Host {
  public:
    // Answers for the Yes/No questions, used in order. OK boxes always get
    // msg::Ok and take nothing from the queue.
    void QueueAnswer(std::int16_t answer) { answers_.push_back(answer); }
    void QueueAnswers(std::initializer_list<std::int16_t> answers);
    std::size_t PendingAnswers() const { return answers_.size(); }

    // What a Yes/No question gets when the queue is empty. Without a default
    // the question is counted as unscripted (a test should fail on that) and
    // answered No.
    void SetDefaultAnswer(std::optional<std::int16_t> answer) { defaultAnswer_ = answer; }
    std::size_t UnscriptedQuestions() const { return unscripted_; }

    const std::vector<HostEvent>& Events() const { return events_; }
    // The events so far, leaving the record empty.
    std::vector<HostEvent> TakeEvents();
    void ClearEvents() { events_.clear(); }
    // Only the cue file names, in order.
    std::vector<std::string> Cues() const;

    bool ProgramEnded() const { return ended_; }
    // Calls that arrived after EndProgram: the engine must make none.
    std::size_t CallsAfterEnd() const { return callsAfterEnd_; }

    // Runs after each call has been recorded, still inside the call: lets a
    // test look at the game while a modal box or window is "open". It may
    // call back into the game.
    std::function<void(const HostEvent&)> onEvent;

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
    void Record(HostEvent event);

    std::vector<HostEvent> events_;
    std::deque<std::int16_t> answers_;
    std::optional<std::int16_t> defaultAnswer_;
    std::size_t unscripted_ = 0;
    std::size_t callsAfterEnd_ = 0;
    bool ended_ = false;
};

}  // namespace shucks::test
