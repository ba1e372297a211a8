// SPDX-License-Identifier: MIT
// The real rules engine, with a host that plays its cues through the cue
// player, driven through every event that has a cue: the recording must hold
// each event's cue, in the order of the events, and nothing when sound is off.
// The victory and farewell windows are the program's own, so the cues they
// end with come from them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/cues.h"
#include "game/deck.h"
#include "game/game.h"
#include "game/host.h"
#include "game/random.h"
#include "game/sound_switch.h"
#include "sound/cue_player.h"
#include "wave_support.h"
#include "windows/dialogs.h"
#include "windows/windows.h"

namespace shucks::testing {
namespace {

// The windows need an application; offscreen, as nothing is looked at.
void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "cue_table_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Runs `show`, which opens a modal window of the program, and presses the
// window's OK button named `ok` once `ready` says the window is done.
void AnswerWindow(const std::function<void()>& show, const char* ok,
                  const std::function<bool(QWidget*)>& ready) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || !ready(modal)) {
            return;
        }
        if (auto* button = modal->findChild<QPushButton*>(QString::fromLatin1(ok))) {
            poll.stop();
            button->click();
        }
    });
    poll.start();
    show();
}

// Plays cues through the real player. Message boxes answer OK, and the
// end-of-game questions take their answers from a script. The victory and
// farewell windows are the real ones, their OK pressed as soon as it can be.
class CueHost final : public Host {
  public:
    CueHost(sound::CuePlayer& player, std::vector<std::int16_t> answers)
        : player_(player), answers_(answers.begin(), answers.end()) {}

    void PlayCue(std::string_view file) override {
        heard.emplace_back(file);
        player_.Play(file);
    }
    std::int16_t ShowMessage(std::string_view text, std::string_view, std::int16_t type) override {
        messages.emplace_back(text);
        if (type != msg::YesNo) {
            return msg::Ok;
        }
        if (answers_.empty()) {
            return msg::No;
        }
        const auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void SetBusyCursor(bool) override {}
    void RepaintDeck() override {}
    void ShowVictory() override {
        AnswerWindow([this] { windows::ShowVictory(nullptr, pictureRng_, ThroughSwitch()); },
                     "exitbutton",
                     [](QWidget* w) {
                         auto* victory = qobject_cast<windows::Champpic*>(w);
                         return victory != nullptr && victory->Assembled();
                     });
    }
    void ShowFarewell() override {
        AnswerWindow([this] { windows::ShowFarewell(nullptr, ThroughSwitch()); }, "EndButton",
                     [](QWidget* w) { return w->objectName() == QLatin1String("EndShucks"); });
    }
    void ShowAbout() override {}
    void ShowHelp() override {}
    void EndProgram() override { ended = true; }

    std::vector<std::string> heard;
    std::vector<std::string> messages;
    bool ended = false;

  private:
    // The windows' cues go through the sound switch, as the table's do.
    windows::CuePlayer ThroughSwitch() {
        return [this](std::string_view file) { shucks::PlayCue(*this, file); };
    }

    sound::CuePlayer& player_;
    std::deque<std::int16_t> answers_;
    // The victory picture draws its own numbers, apart from the deals.
    SplitMixSource pictureRng_{7};
};

// Card ids for the ranks given, each the lowest id of that rank not yet
// used; the rest of the deck follows in id order.
std::array<std::int16_t, kDeckSize> DealOf(const std::vector<int>& ranks) {
    std::array<std::int16_t, kDeckSize> deal{};
    std::array<bool, kDeckSize + 1> used{};
    std::size_t n = 0;
    for (const int rank : ranks) {
        for (int id = 1; id <= kDeckSize; ++id) {
            if (!used[id] && RankOf(id) == rank) {
                used[id] = true;
                deal[n++] = static_cast<std::int16_t>(id);
                break;
            }
        }
    }
    for (int id = 1; id <= kDeckSize; ++id) {
        if (!used[id]) {
            deal[n++] = static_cast<std::int16_t>(id);
        }
    }
    return deal;
}

constexpr int K = kKing, Q = kQueen, J = kJack;

// Game 1: every refusal, then lost with a full board that allows no removal.
const std::vector<int> kRefusals{K, 3, Q, J, 10, 5, 1, 1, 1, 2, 2, 2, 3, 4, 4, 4, 1};
// Games 2 to 4: the four boxes of a face card's kind fill with twos first.
const std::vector<int> kKingStuck{2, 2, 2, 2, K};
const std::vector<int> kQueenStuck{2, 2, 2, 2, Q};
const std::vector<int> kJackStuck{2, 2, 2, 2, J};
// Game 5, won: the faces take their twelve boxes, then the numbers come in
// fours to the centre, each four clearing itself.
const std::vector<int> kWin{K, K, K, K, Q, Q, Q, Q, J, J, J, J, 10, 10, 10, 10, 1, 9,
                            2, 8, 3, 7, 4, 6, 5, 5, 1, 9, 2, 8, 3,  7,  4,  6,  5, 5,
                            1, 9, 2, 8, 3, 7, 4, 6, 1, 9, 2, 8, 3,  7,  4,  6};

std::vector<double> DrawsForGames() {
    std::vector<double> draws;
    for (const auto* ranks : {&kRefusals, &kKingStuck, &kQueenStuck, &kJackStuck, &kWin}) {
        const auto d = DrawsForDeal(DealOf(*ranks));
        draws.insert(draws.end(), d.begin(), d.end());
    }
    return draws;
}

void Place(Game& game, int box) {
    game.DropOnBox(box, DragSource::deck());
}
void Discard(Game& game, int box) {
    game.DropOnDiscard(DragSource::boxAt(box));
}

// Plays the won game to its end: every card into the first box that takes
// it (the centre first), every removal as soon as it is possible.
void PlayToTheEnd(Game& game, const CueHost& host) {
    const auto& s = game.State();
    for (int step = 0; step < 1000 && !host.ended; ++step) {
        if (s.RemovalPhase == 1) {
            int first = -1;
            int partner = -1;
            for (int b = 0; b < kBoxCount && first < 0; ++b) {
                if (s.BoxRank[b] == 10) {
                    first = b;
                }
            }
            for (int b = 0; b < kBoxCount && first < 0; ++b) {
                for (int p = 0; p < kBoxCount && first < 0; ++p) {
                    if (p != b && s.BoxRank[b] >= 1 && s.BoxRank[b] <= 9 &&
                        s.BoxRank[p] == 10 - s.BoxRank[b]) {
                        first = b;
                        partner = p;
                    }
                }
            }
            ASSERT_GE(first, 0) << "removal phase with nothing to remove";
            Discard(game, first);
            if (partner >= 0) {
                Discard(game, partner);
            }
            continue;
        }
        ASSERT_EQ(s.CardInHand, 1) << "no card to place at deal " << s.DealCount;
        const int rank = s.DeckRank[s.DealCount];
        int target = -1;
        for (const int b : {5, 6, 9, 10, 0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}) {
            if (target < 0 && s.BoxRank[b] == 0 && BoxTakes(b, rank)) {
                target = b;
            }
        }
        ASSERT_GE(target, 0);
        Place(game, target);
    }
    ASSERT_TRUE(host.ended);
}

// Every event of the cue table, one after the other, over five games.
void PlayEveryCueEvent(Game& game, CueHost& host) {
    // First game.
    Place(game, 5);  // a King outside the corners
    Place(game, 0);
    Place(game, 0);  // a three on an occupied box
    game.DropOnTable(DragSource::deck());
    game.DropOnDiscard(DragSource::deck());  // outside the removal phase
    Place(game, 5);
    Place(game, 0);  // a Queen on an occupied corner: two refusals
    Place(game, 1);
    Place(game, 4);  // the Jack
    for (const int b : {6, 9, 10, 2, 3, 7, 8, 11, 12, 13, 14, 15}) {
        Place(game, b);
    }
    ASSERT_EQ(game.State().RemovalPhase, 1);
    Discard(game, 5);  // a three with no seven on the board
    Discard(game, 9);  // the only five
    Discard(game, 6);  // the ten: the phase ends, the last one is dealt
    Place(game, 6);    // board full, nothing to remove: lost, play again
    // Second to fourth games: a face card with no box of its kind.
    for (const auto& boxes : {kKingBoxes, kQueenBoxes, kJackBoxes}) {
        ASSERT_EQ(game.State().DealCount, 1);
        for (const auto b : boxes) {
            Place(game, b);
        }
    }
    // Fifth game: won, then declined.
    ASSERT_EQ(game.State().DealCount, 1);
    PlayToTheEnd(game, host);
}

// Each cue file is a tone of its own length, so the recording tells which
// cue was heard when.
const std::vector<std::string_view> kCueFiles{
    cue::Occupied,  cue::WrongBox, cue::Table,    cue::BoardStuck, cue::KingStuck, cue::QueenStuck,
    cue::JackStuck, cue::WinWoo,   cue::Applause, cue::PartyHorn,  cue::Congrats,  cue::ThankYou};

double LengthOf(std::size_t index) {
    return 0.06 + 0.03 * static_cast<double>(index);
}

const std::vector<std::string_view> kExpected{
    cue::WrongBox, cue::Occupied, cue::Table,      cue::WrongBox,  cue::Occupied,   cue::WrongBox,
    cue::Occupied, cue::Occupied, cue::BoardStuck, cue::KingStuck, cue::QueenStuck, cue::JackStuck,
    cue::WinWoo,   cue::Applause, cue::PartyHorn,  cue::Applause,  cue::Congrats,   cue::ThankYou};

class CueTableTest : public DiskAudioTest {
  protected:
    void SetUp() override {
        EnsureApplication();
        DiskAudioTest::SetUp();
        for (std::size_t i = 0; i < kCueFiles.size(); ++i) {
            std::string name(kCueFiles[i]);
            // Two of them as a case-blind copy would have left them.
            if (name == cue::WinWoo) {
                name = "WOOW1.WAV";
            } else if (name == cue::ThankYou) {
                name = "thankyou.wav";
            }
            WriteCue(name, Tone{.rate = 22050, .seconds = LengthOf(i), .leftHz = 440});
        }
    }
    void TearDown() override {
        SoundOn = 0;
        DiskAudioTest::TearDown();
    }

    // Runs all five games, sound switched off from the menu first when asked,
    // and keeps what the host saw. The recording is complete on return.
    void Run(bool soundOn) {
        sound::CuePlayer player(sound::CueOptions{Cues()});
        CueHost host(player, {msg::Yes, msg::Yes, msg::Yes, msg::Yes, msg::No});
        ScriptedSource draws(DrawsForGames());
        FixedClock clock(0.5);
        Game game(host, draws, clock);
        game.StartUp();
        if (!soundOn) {
            game.SoundMenu(2);
        }
        game.GameMenu(1);
        PlayEveryCueEvent(game, host);
        EXPECT_EQ(draws.Used(), 5u * kDeckSize);
        heard_ = host.heard;
        messages_ = host.messages;
        ended_ = host.ended;
    }

    std::vector<std::string> heard_;
    std::vector<std::string> messages_;
    bool ended_ = false;
};

std::vector<std::string> Names(const std::vector<std::string_view>& cues) {
    return {cues.begin(), cues.end()};
}

TEST_F(CueTableTest, EveryEventPlaysItsCueInOrder) {
    Run(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ended_);
    EXPECT_EQ(heard_, Names(kExpected));

    // Which cue each recorded sound was, told by its length.
    std::vector<std::string> recorded;
    std::string lengths;
    for (const auto& s : SoundsIn(Recording())) {
        std::string which = "?";
        for (std::size_t i = 0; i < kCueFiles.size(); ++i) {
            if (std::abs(s.Seconds() - LengthOf(i)) < 0.012) {
                which = kCueFiles[i];
            }
        }
        recorded.push_back(which);
        lengths += std::to_string(std::lround(s.Seconds() * 1000)) + " ";
    }
    EXPECT_EQ(recorded, Names(kExpected)) << "recorded lengths (ms): " << lengths;
}

TEST_F(CueTableTest, SoundOffPlaysNothingAndChangesNothingElse) {
    Run(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(ended_);
    EXPECT_TRUE(SoundsIn(Recording()).empty());
    const auto messagesOff = messages_;

    // The same games with sound on show the very same message boxes.
    Run(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(heard_, Names(kExpected));
    EXPECT_EQ(messages_, messagesOff);
}

}  // namespace
}  // namespace shucks::testing
