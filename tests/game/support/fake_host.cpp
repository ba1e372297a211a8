// SPDX-License-Identifier: MIT
#include "fake_host.h"

#include <ostream>
#include <utility>

namespace shucks::test {

namespace {

// Turns each call the engine makes on the host into a HostEvent value, and prints such values as
// readable text for failed comparisons. The host methods build their events with the same ev
// builders a test can use for its expected values, so both sides compare field by field. Each call
// goes through Record, which appends the event, counts calls made after the program ended and then
// runs the test's hook. ShowMessage alone returns a result: a Yes/No question takes the next
// queued answer, then the default, then No.
std::string_view KindName(HostEvent::Kind kind) {
    switch (kind) {
        case HostEvent::Kind::Cue:
            return "Cue";
        case HostEvent::Kind::Message:
            return "Message";
        case HostEvent::Kind::BusyCursor:
            return "BusyCursor";
        case HostEvent::Kind::RepaintDeck:
            return "RepaintDeck";
        case HostEvent::Kind::Victory:
            return "Victory";
        case HostEvent::Kind::Farewell:
            return "Farewell";
        case HostEvent::Kind::About:
            return "About";
        case HostEvent::Kind::Help:
            return "Help";
        case HostEvent::Kind::EndProgram:
            return "EndProgram";
    }
    // Reached only by a value outside the enumerators; with no default label in the switch, a
    // compiler can warn when a new kind is left out.
    return "?";
}

// Control characters spelled out, so that a missing CR LF shows in a failure.
std::string Escaped(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Leaves the text and title empty and the type 0, so two events of a kind without data always
// compare equal.
HostEvent Plain(HostEvent::Kind kind) {
    HostEvent e;
    e.kind = kind;
    return e;
}

}  // namespace

std::string Describe(const HostEvent& event) {
    std::string out(KindName(event.kind));
    switch (event.kind) {
        case HostEvent::Kind::Cue:
            out += "(" + event.text + ")";
            break;
        case HostEvent::Kind::Message:
            out += "(\"" + Escaped(event.text) + "\", \"" + Escaped(event.title) + "\", " +
                   std::to_string(event.type) + ")";
            break;
        case HostEvent::Kind::BusyCursor:
            out += event.type != 0 ? "(on)" : "(off)";
            break;
        // The remaining kinds carry no data, so the name alone describes them, as in "Help".
        default:
            break;
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const HostEvent& event) {
    return out << Describe(event);
}

void PrintTo(const HostEvent& event, std::ostream* out) {
    *out << Describe(event);
}

namespace ev {

HostEvent Cue(std::string_view file) {
    HostEvent e = Plain(HostEvent::Kind::Cue);
    e.text = file;
    return e;
}

HostEvent Message(std::string_view text, std::string_view title, std::int16_t type) {
    HostEvent e = Plain(HostEvent::Kind::Message);
    e.text = text;
    e.title = title;
    e.type = type;
    return e;
}

HostEvent Busy(bool busy) {
    HostEvent e = Plain(HostEvent::Kind::BusyCursor);
    e.type = busy ? 1 : 0;
    return e;
}

HostEvent Repaint() {
    return Plain(HostEvent::Kind::RepaintDeck);
}
HostEvent Victory() {
    return Plain(HostEvent::Kind::Victory);
}
HostEvent Farewell() {
    return Plain(HostEvent::Kind::Farewell);
}
HostEvent About() {
    return Plain(HostEvent::Kind::About);
}
HostEvent Help() {
    return Plain(HostEvent::Kind::Help);
}
HostEvent End() {
    return Plain(HostEvent::Kind::EndProgram);
}

}  // namespace ev

void FakeHost::QueueAnswers(std::initializer_list<std::int16_t> answers) {
    // Goes behind the answers still waiting, so several calls build up one script.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::vector<HostEvent> FakeHost::TakeEvents() {
    std::vector<HostEvent> out;
    // The swap empties the record in one step; the ended flag and the counters keep their values.
    out.swap(events_);
    return out;
}

std::vector<std::string> FakeHost::Cues() const {
    std::vector<std::string> out;
    for (const auto& e : events_) {
        if (e.kind == HostEvent::Kind::Cue) {
            out.push_back(e.text);
        }
    }
    return out;
}

void FakeHost::Record(HostEvent event) {
    if (ended_) {
        ++callsAfterEnd_;
    }
    events_.push_back(event);
    // The hook is optional, and calling an empty std::function would throw.
    if (onEvent) {
        // A copy: the hook may call into the game, which records more events.
        onEvent(event);
    }
}

void FakeHost::PlayCue(std::string_view file) {
    Record(ev::Cue(file));
}

std::int16_t FakeHost::ShowMessage(std::string_view text, std::string_view title,
                                   std::int16_t type) {
    std::int16_t answer = msg::Ok;
    if (type == msg::YesNo) {
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else if (defaultAnswer_) {
            answer = *defaultAnswer_;
        } else {
            ++unscripted_;
            answer = msg::No;
        }
    }
    // The answer is taken before the hook can run. With two answers queued, this question gets the
    // first, and a question raised from inside the hook gets the second.
    Record(ev::Message(text, title, type));
    return answer;
}

void FakeHost::SetBusyCursor(bool busy) {
    Record(ev::Busy(busy));
}
void FakeHost::RepaintDeck() {
    Record(ev::Repaint());
}
void FakeHost::ShowVictory() {
    Record(ev::Victory());
}
void FakeHost::ShowFarewell() {
    Record(ev::Farewell());
}
void FakeHost::ShowAbout() {
    Record(ev::About());
}
void FakeHost::ShowHelp() {
    Record(ev::Help());
}

void FakeHost::EndProgram() {
    // Recorded before the flag is set, so the first EndProgram does not count as a call after the
    // end, while a second one does.
    Record(ev::End());
    ended_ = true;
}

}  // namespace shucks::test
