// SPDX-License-Identifier: MIT
#include "lab/replay.h"

#include <istream>
#include <ostream>
#include <string>

#include "game/game.h"
#include "game/sound_switch.h"

namespace shucks::lab {

namespace {

// Keeps a message on one output line and its closing quote unmistakable. The backslash is escaped
// too, so that a real line break and the two characters \n in a text stay distinct.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view AnswerName(std::int16_t answer) {
    return answer == msg::Yes ? "yes" : answer == msg::No ? "no" : "ok";
}

// Thrown out of a message box that the script leaves unanswered.
struct Unanswered {};

// Thrown, from wherever the script is read, at a line outside the notation.
struct BadLine {
    int number = 0;
    std::string text;
};

// The script, read as it is played: only the next line that is not blank is
// held, so a script of any length takes the same memory.
class Script {
  public:
    explicit Script(std::istream& in) : reader_(in) {}

    // The next line that is not blank, without taking it; nullptr at the end.
    const ScriptLine* Peek();
    // Only lets go of the line; line_ keeps its content until the next Peek() that reads. Whoever
    // needs the line beyond that must copy it first.
    void Take() { held_ = false; }
    // The number of the line Peek() returned, or of the last line at the end.
    int Number() const { return reader_.Number(); }

  private:
    LineReader reader_;
    ScriptLine line_;
    bool held_ = false;
    bool ended_ = false;
};

// Reads on until it holds a line that is not blank or the input ends. Calls without a Take()
// between them return the same line and read nothing. BadLine is thrown when a line is read, which
// may be deep inside the game while a message box awaits its answer.
const ScriptLine* Script::Peek() {
    while (!held_ && !ended_) {
        std::string_view text;
        const auto got = reader_.Next(text);
        if (got == LineReader::Status::End) {
            ended_ = true;
            break;
        }
        if (got == LineReader::Status::TooLong) {
            throw BadLine{reader_.Number(),
                          "longer than " + std::to_string(kMaxLineBytes) + " bytes"};
        }
        auto parsed = ParseScriptLine(text);
        if (auto* error = std::get_if<ParseError>(&parsed)) {
            throw BadLine{reader_.Number(), std::move(error->text)};
        }
        line_ = std::get<ScriptLine>(parsed);
        held_ = line_.kind != ScriptLine::Kind::Blank;
    }
    return held_ ? &line_ : nullptr;
}

// The picture's card id, or 0.
int CardOn(const Picture& p) {
    return p.kind == Picture::Kind::Card ? p.index : 0;
}

// Holds copies, not references, because the game changes its own state in place and Sync() needs
// the earlier values to compare with.
struct Snapshot {
    GameState state;
    TableControls controls;
};

// Drives the game and logs it. The host calls back into this object: Sync() before each logged
// line and Answer() for each message box, both while a game method is still running. host_,
// source_ and clock_ are declared before game_ because it is constructed from them.
class Replay {
  public:
    Replay(std::istream& in, std::ostream& out, std::ostream& err)
        : script_(in), out_(out), err_(err), host_(out), game_(host_, source_, clock_) {
        host_.SetSync([this] { Sync(); });
        host_.SetAnswerer(
            [this](std::string_view title, std::int16_t type) { return Answer(title, type); });
        // The starting point for the first Sync(), which reports only what differs from here.
        seen_ = {game_.State(), game_.Controls()};
    }

    ReplayResult Run();

  private:
    std::int16_t Answer(std::string_view title, std::int16_t type);
    void Play(const Move& move);
    void Sync();
    void PrintEnd();

    Script script_;
    std::ostream& out_;
    std::ostream& err_;
    RecordingHost host_;
    DealSource source_;
    // Fresh shuffles are seeded from the time of day; a replay stands at
    // midnight, so a new game without a deal line is always seed 0's deal.
    FixedClock clock_{0.0};
    Game game_;
    Snapshot seen_;
    ReplayResult result_;
};

// The two try blocks tell two endings apart. A question without an answer is a normal end: it is
// noted and the final state printed. A bad line skips PrintEnd() and sets exit code 1, even when
// it is thrown through the game from inside Answer(). A failed read is caught by neither and goes
// to the caller.
ReplayResult Replay::Run() {
    try {
        const ScriptLine* first = script_.Peek();
        if (first == nullptr || first->kind != ScriptLine::Kind::Deal) {
            throw BadLine{first == nullptr ? script_.Number() + 1 : script_.Number(),
                          "a replay starts with a deal line of 52 card ids"};
        }
        // Queued before the game starts, so that the first numbers it draws are those of this
        // deal.
        source_.Queue(first->deal);
        script_.Take();
        try {
            game_.StartUp();
            if (game_.MenuEnabled(Menu::Game)) {
                game_.GameMenu(1);
            }
            // The host's own syncs cover what changed before each call; this one reports what
            // changed after the last of them.
            Sync();
            // A lost output ends the replay: the rest would be lost too.
            for (const ScriptLine* line = script_.Peek(); line != nullptr && out_;
                 line = script_.Peek()) {
                // Answer() takes the deal line that follows a "yes", so one that reaches this loop
                // is out of place.
                if (line->kind == ScriptLine::Kind::Deal) {
                    throw BadLine{script_.Number(),
                                  "a deal line comes first or right after a \"yes\" that "
                                  "starts a game"};
                }
                // Copied because a message box during Play() can make the script read on and
                // overwrite the line. Taking it before playing matters as well: otherwise Answer()
                // would find this same move as the next line.
                const Move move = line->move;
                script_.Take();
                out_ << "> " << FormatMove(move) << '\n';
                Play(move);
                Sync();
            }
        } catch (const Unanswered&) {
            out_ << "no answer in the script: the replay ends here\n";
        }
        PrintEnd();
    } catch (const BadLine& bad) {
        err_ << "shucks-lab: line " << bad.number << ": " << bad.text << '\n';
        result_.exitCode = 1;
    }
    return result_;
}

// Runs inside the game's ShowMessage() call. A yes/no question needs a "yes" or "no" as the next
// script line. Any other box is answered with OK, and an "ok" line for it is optional.
std::int16_t Replay::Answer(std::string_view title, std::int16_t type) {
    const bool yesNo = type == msg::YesNo;
    // Counted before the script is consulted, so a game still counts when the question that closes
    // it has no answer.
    if (title == "Unbelievable") {
        ++result_.wins;
    } else if (title == "Wimp Meter") {
        ++result_.losses;
    }
    const ScriptLine* next = script_.Peek();
    std::int16_t answer = msg::Ok;
    bool scripted = false;
    if (next != nullptr && next->kind == ScriptLine::Kind::Move) {
        const Move::Type t = next->move.type;
        if (yesNo && (t == Move::Type::AnswerYes || t == Move::Type::AnswerNo)) {
            answer = t == Move::Type::AnswerYes ? msg::Yes : msg::No;
            scripted = true;
        } else if (!yesNo && t == Move::Type::AnswerOk) {
            scripted = true;
        }
    }
    if (yesNo && !scripted) {
        // Leaves through the game's own code, which never gets an answer, and is caught in Run().
        // An "ok" or a move as the next line leads here just as the end of the script does.
        throw Unanswered{};
    }
    // A line that does not answer this box stays held, and Run() plays it as the next move.
    if (scripted) {
        script_.Take();
    }
    out_ << "answer " << AnswerName(answer) << '\n';
    // The deal has to be queued before this returns, since the game goes on as soon as it has its
    // answer. Looking ahead also means that a bad line right after a "yes" stops the replay before
    // the game acts on it.
    if (answer == msg::Yes) {
        const ScriptLine* deal = script_.Peek();
        if (deal != nullptr && deal->kind == ScriptLine::Kind::Deal) {
            source_.Queue(deal->deal);
            script_.Take();
        }
    }
    return answer;
}

// Asks the game whether a move is allowed before making it. One that is refused is logged as
// "ignored" and changes nothing, so the script simply goes on. After the game has ended, this
// holds for every move.
void Replay::Play(const Move& move) {
    const auto ignored = [this] { out_ << "ignored\n"; };
    if (game_.Ended()) {
        ignored();
        return;
    }
    switch (move.type) {
        case Move::Type::DropOnBox:
            if (!game_.CanDrag(DragSource::deck())) {
                return ignored();
            }
            game_.DropOnBox(move.box, DragSource::deck());
            return;
        case Move::Type::DropOnTable:
            if (!game_.CanDrag(DragSource::deck())) {
                return ignored();
            }
            game_.DropOnTable(DragSource::deck());
            return;
        case Move::Type::DiscardBox:
            if (!game_.CanDrag(DragSource::boxAt(move.box))) {
                return ignored();
            }
            game_.DropOnDiscard(DragSource::boxAt(move.box));
            return;
        case Move::Type::DiscardDeck:
            if (!game_.CanDrag(DragSource::deck())) {
                return ignored();
            }
            game_.DropOnDiscard(DragSource::deck());
            return;
        case Move::Type::ClickBox:
            if (!game_.CanClickBox(move.box)) {
                return ignored();
            }
            game_.ClickBox(move.box);
            return;
        case Move::Type::AnswerYes:
        case Move::Type::AnswerNo:
        case Move::Type::AnswerOk:
            // No message box is open to take it.
            return ignored();
    }
}

// Compares the game with the last snapshot and logs the differences in a fixed order: shuffle,
// boxes, removal phase, deal. A second call with no change between prints nothing. Changes that
// cancel out between two calls go unseen, which is why the host syncs so often.
void Replay::Sync() {
    const GameState& now = game_.State();
    const TableControls& c = game_.Controls();
    if (source_.TakeShuffled()) {
        out_ << "shuffle";
        for (int p = 1; p <= kDeckSize; ++p) {
            out_ << ' ' << now.DeckCard[p];
        }
        out_ << '\n';
        // The new game becomes its own point of comparison, so clearing the old board is not
        // logged as removals. With the count put back to 0, a DealCount of 1 still prints the line
        // for the first card.
        seen_ = {now, c};
        seen_.state.DealCount = 0;
    }
    const GameState& was = seen_.state;
    // A rank of 0 means an empty box. Filling and emptying are tested first, so the shown flag is
    // looked at only for boxes that were neither: hidden now is a pending card, shown again is a
    // cancelled one. A removed card's id comes from the earlier picture, from when the box still
    // held it.
    for (int b = 0; b < kBoxCount; ++b) {
        const Image& before = seen_.controls.BoardLoc[b];
        const Image& after = c.BoardLoc[b];
        if (was.BoxRank[b] == 0 && now.BoxRank[b] != 0) {
            out_ << "place box " << b << " card " << CardOn(after.picture) << '\n';
        } else if (was.BoxRank[b] != 0 && now.BoxRank[b] == 0) {
            out_ << "remove box " << b << " card " << CardOn(before.picture) << '\n';
        } else if (before.shown && !after.shown) {
            out_ << "pending box " << b << " card " << CardOn(after.picture) << '\n';
        } else if (!before.shown && after.shown) {
            out_ << "cancel box " << b << '\n';
        }
    }
    if (was.RemovalPhase == 0 && now.RemovalPhase == 1) {
        // When DealCount has fallen back, the end of the phase is not logged.
        out_ << "removal phase\n";
    } else if (was.RemovalPhase == 1 && now.RemovalPhase == 0 && now.DealCount >= was.DealCount) {
        out_ << "removal phase over\n";
    }
    if (now.DealCount > was.DealCount) {
        // Past the last card there is no DeckCard entry to read, so a count of 53 prints the
        // sentence instead. If the count rose by more than one, only the latest card is logged.
        if (now.DealCount > kDeckSize) {
            out_ << "deal " << now.DealCount << ": every card has been placed\n";
        } else {
            out_ << "deal " << now.DealCount << " card " << now.DeckCard[now.DealCount] << '\n';
        }
    }
    // Must stay last: `was` refers into seen_, so an earlier update would hide the changes.
    seen_ = {now, c};
}

// Syncs first so that changes not yet logged come before "end". The board is printed as four rows
// of ranks, with 0 for an empty box and '*' after each box that is not shown.
void Replay::PrintEnd() {
    Sync();
    const GameState& s = game_.State();
    out_ << "end\n";
    for (int row = 0; row < 4; ++row) {
        out_ << "board";
        for (int col = 0; col < 4; ++col) {
            // Boxes are numbered row by row: row 2, column 3 is box 11.
            const int b = row * 4 + col;
            out_ << ' ' << (s.BoxRank[b] < 10 ? " " : "") << s.BoxRank[b]
                 << (game_.Controls().BoardLoc[b].shown ? ' ' : '*');
        }
        out_ << '\n';
    }
    out_ << "flags DealCount=" << s.DealCount << " CardInHand=" << s.CardInHand
         << " DealReady=" << s.DealReady << " BoardFull=" << s.BoardFull
         << " RemovalPhase=" << s.RemovalPhase << " NoMoves=" << s.NoMoves
         << " PairPending=" << s.PairPending << " DraggedBox=" << s.DraggedBox
         << " GameInProgress=" << s.GameInProgress << " SoundOn=" << SoundOn
         << (game_.Ended() ? " ended" : "") << '\n';
    out_ << "marked";
    for (int b = 0; b < kBoxCount; ++b) {
        if (s.Marked[b] != 0) {
            out_ << ' ' << b;
        }
    }
    out_ << '\n';
}

}  // namespace

RecordingHost::RecordingHost(std::ostream& out) : out_(out) {}

// Without a hook this does nothing, so the host also works on its own as a plain log.
void RecordingHost::Sync() {
    if (sync_) {
        sync_();
    }
}

void RecordingHost::PlayCue(std::string_view file) {
    Sync();
    out_ << "cue " << file << '\n';
}

// The message is written before the answerer runs, so the log shows the question ahead of its
// answer. Title comes before text in the log, the reverse of the parameters. With no answerer set,
// yes/no questions get yes and all others OK.
std::int16_t RecordingHost::ShowMessage(std::string_view text, std::string_view title,
                                        std::int16_t type) {
    Sync();
    out_ << "message " << type << " \"" << Escaped(title) << "\" \"" << Escaped(text) << "\"\n";
    if (answerer_) {
        return answerer_(title, type);
    }
    return type == msg::YesNo ? msg::Yes : msg::Ok;
}

// Writes no line of its own, but is still a chance to sync: changes made before and after it are
// logged separately and in order. RepaintDeck() does the same.
void RecordingHost::SetBusyCursor(bool) {
    Sync();
}
void RecordingHost::RepaintDeck() {
    Sync();
}

void RecordingHost::ShowVictory() {
    Sync();
    out_ << "window victory\n";
}

void RecordingHost::ShowFarewell() {
    Sync();
    out_ << "window farewell\n";
}

void RecordingHost::ShowAbout() {
    Sync();
    out_ << "window about\n";
}

void RecordingHost::ShowHelp() {
    Sync();
    out_ << "window help\n";
}

// Only logs the call; the process runs on and the replay can still print its end.
void RecordingHost::EndProgram() {
    Sync();
    out_ << "program ends\n";
}

// Turns the deal into the draws that reproduce it and starts from the first, dropping any left
// from an earlier deal.
void DealSource::Queue(const Cards& deal) {
    queued_ = DrawsForDeal(deal);
    used_ = 0;
}

// Seeding is taken as the sign that a shuffle starts. It leaves the queued numbers alone, so a
// queued deal wins over the seed.
void DealSource::Seed(std::uint32_t seed) {
    fresh_.Seed(seed);
    shuffled_ = true;
}

// used_ starts at kDeckSize, which reads as used up, so without a queued deal the first draw
// already comes from fresh_. Queued draws do not advance fresh_.
double DealSource::Next() {
    return used_ < queued_.size() ? queued_[used_++] : fresh_.Next();
}

// Reading clears the flag, so Sync() prints each shuffle once.
bool DealSource::TakeShuffled() {
    const bool was = shuffled_;
    shuffled_ = false;
    return was;
}

ReplayResult RunReplay(std::istream& in, std::ostream& out, std::ostream& err) {
    Replay replay(in, out, err);
    return replay.Run();
}

}  // namespace shucks::lab
