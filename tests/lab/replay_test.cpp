// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "lab_support.h"

namespace shucks::lab::testing {
namespace {

// Seed 1 deals 9 7 Q 4 1 8 Q J 6 5 7 J 3 7 Q 1 (ranks of cards 48 46 38 ...).
const std::string kSeed1Shuffle =
    "shuffle 48 46 38 43 1 34 51 37 6 31 20 11 16 33 12 40 10 5 28 8 44 26 23 27 18 14 2 9 4 "
    "15 32 3 52 47 29 45 7 42 21 19 25 17 35 13 24 41 36 50 22 49 39 30\n";

// Separates two kinds of failed move. One that the controls rule out is logged as "ignored" and
// never reaches the game, while one that the game refuses produces a cue and a message. The cards
// in play are 48, 46, 38 and 43, a 9, a 7, a Queen and a 4.
TEST(Replay, RefusalsAndIgnoredMovesWhileDealing) {
    const ScriptRun run = RunScript(DealLine(1) +
                                    "discard 3\n"     // a box cannot be dragged while dealing
                                    "discard deck\n"  // refused
                                    "table\n"
                                    "box 0\n"
                                    "box 0\n"  // occupied
                                    "box 5\n"
                                    "box 0\n"  // a Queen on an occupied corner: two boxes
                                    "ok\n"
                                    "box 1\n"
                                    "click 7\n"  // delivered, but does nothing while dealing
                                    "yes\n");    // no message box is open
    // Neither an ignored nor a refused move is an error in the script, so the exit code stays 0
    // and nothing goes to the error stream.
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The whole transcript is compared, so the order of cue, message and answer is fixed too.
    // Message boxes with only an OK button are answered without a script line, and the written
    // "ok" leaves no echo of its own. The Queen dropped on box 0 draws both messages, because the
    // occupied check does not stop the rank check. In the end report box 5 is the second cell of
    // the second row, and DealCount is 4 with three cards placed because the fourth is in hand.
    EXPECT_EQ(run.out,
              "window about\n" + kSeed1Shuffle +
                  "deal 1 card 48\n"
                  "> discard 3\n"
                  "ignored\n"
                  "> discard deck\n"
                  "cue obnowhs.wav\n"
                  "message 48 \"Moron ALERT Box\" \"Dragging the card might help!\"\n"
                  "answer ok\n"
                  "> table\n"
                  "cue siren.wav\n"
                  "message 32 \"Moron ALERT Box\" \"Cards must go in a box!\"\n"
                  "answer ok\n"
                  "> box 0\n"
                  "place box 0 card 48\n"
                  "deal 2 card 46\n"
                  "> box 0\n"
                  "cue copwhisl.wav\n"
                  "message 32 \"Moron ALERT Box\" \"That space is occupied!\"\n"
                  "answer ok\n"
                  "> box 5\n"
                  "place box 5 card 46\n"
                  "deal 3 card 38\n"
                  "> box 0\n"
                  "cue copwhisl.wav\n"
                  "message 32 \"Moron ALERT Box\" \"That space is occupied!\"\n"
                  "answer ok\n"
                  "cue obnowhs.wav\n"
                  "message 32 \"Moron ALERT Box\" \"Checking the rules you would find that Queens "
                  "go in the middle blocks on the top or bottom\"\n"
                  "answer ok\n"
                  "> box 1\n"
                  "place box 1 card 38\n"
                  "deal 4 card 43\n"
                  "> click 7\n"
                  "> yes\n"
                  "ignored\n"
                  "end\n"
                  "board  9  12   0   0 \n"
                  "board  0   7   0   0 \n"
                  "board  0   0   0   0 \n"
                  "board  0   0   0   0 \n"
                  "flags DealCount=4 CardInHand=1 DealReady=0 BoardFull=0 RemovalPhase=0 "
                  "NoMoves=0 PairPending=0 DraggedBox=0 GameInProgress=1 SoundOn=1\n"
                  "marked\n");
}

TEST(Replay, TheRemovalPhaseTakesOnlyWhatTheTableAllows) {
    // Box for each card in deal order, chosen so that every face card lands where its rank may go:
    // the Queens in 1, 2 and 14, the Jacks in 7 and 8. Changing the seed or this order can make a
    // placement fail and shift all the output after it.
    const int boxes[16] = {0, 5, 1, 3, 6, 4, 2, 7, 12, 9, 10, 8, 15, 13, 14, 11};
    std::string script = DealLine(1);
    std::string placed;
    // The script and the output expected from it are built side by side, so the two cannot drift
    // apart.
    for (int i = 0; i < 16; ++i) {
        script += "box " + std::to_string(boxes[i]) + "\n";
        placed += "> box " + std::to_string(boxes[i]) + "\n";
        const auto cards = DealForSeed(1);
        placed +=
            "place box " + std::to_string(boxes[i]) + " card " + std::to_string(cards[i]) + "\n";
        // Placing a card deals the next one, numbered from 1: after i = 0 comes "deal 2" with
        // cards[1], which is 46. The sixteenth placement deals nothing and opens the removal
        // phase, so cards[i + 1] is read only up to index 15.
        placed += i < 15 ? "deal " + std::to_string(i + 2) + " card " +
                               std::to_string(cards[i + 1]) + "\n"
                         : "removal phase\n";
    }
    // Board: 9 Q Q 4 / 8 7 1 J / J 5 7 1 / 6 7 Q 3.
    script +=
        "click 5\n"     // number cards drag at once: no click
        "discard 1\n"   // a face card cannot be dragged
        "click 1\n"     // but it can be clicked: a cancel with nothing pending
        "discard 9\n"   // the only five
        "discard 4\n"   // an eight with no two
        "discard 15\n"  // a three: the sevens are marked
        "discard 0\n"   // not a partner: cannot be dragged now
        "click 15\n"    // the pending card's box is hidden
        "click 5\n"     // a marked partner drags, does not click
        "click 2\n"     // cancels
        "discard 15\n"
        "discard 10\n"  // the pair goes
        "discard 10\n"  // now an empty box, and no ten on the board
        "box 3\n";      // the current card is hidden
    const ScriptRun run = RunScript(script);
    EXPECT_EQ(run.err, "");
    // Three outcomes need telling apart here. "ignored" means the controls held the move back, a
    // cue with a message means the game refused it, and a bare echo, as for "click 1", means it
    // was delivered and changed nothing. The cancel line names the pending box 15, not the clicked
    // box 2. For the pair of 3 and 7, the second card chosen, in box 10, is removed before the one
    // that was waiting. A discard from the emptied box 10 is still delivered and refused, not
    // ignored.
    EXPECT_EQ(run.out, "window about\n" + kSeed1Shuffle + "deal 1 card 48\n" + placed +
                           "> click 5\n"
                           "ignored\n"
                           "> discard 1\n"
                           "ignored\n"
                           "> click 1\n"
                           "> discard 9\n"
                           "cue copwhisl.wav\n"
                           "message 32 \"Moron ALERT Box\" \"That card cannot be removed!\"\n"
                           "answer ok\n"
                           "> discard 4\n"
                           "cue copwhisl.wav\n"
                           "message 48 \"Moron ALERT Box\" \"That card cannot be removed!\"\n"
                           "answer ok\n"
                           "> discard 15\n"
                           "pending box 15 card 16\n"
                           "> discard 0\n"
                           "ignored\n"
                           "> click 15\n"
                           "ignored\n"
                           "> click 5\n"
                           "ignored\n"
                           "> click 2\n"
                           "cancel box 15\n"
                           "> discard 15\n"
                           "pending box 15 card 16\n"
                           "> discard 10\n"
                           "remove box 10 card 20\n"
                           "remove box 15 card 16\n"
                           "> discard 10\n"
                           "cue copwhisl.wav\n"
                           "message 48 \"Moron ALERT Box\" \"That card cannot be removed!\"\n"
                           "answer ok\n"
                           "> box 3\n"
                           "ignored\n"
                           "end\n"
                           "board  9  12  12   4 \n"
                           "board  8   7   1  11 \n"
                           "board 11   5   0   1 \n"
                           "board  6   7  12   0 \n"
                           "flags DealCount=16 CardInHand=0 DealReady=1 BoardFull=1 RemovalPhase=1 "
                           "NoMoves=0 PairPending=0 DraggedBox=10 GameInProgress=1 SoundOn=1\n"
                           "marked\n");
}

// Aces to fours first: the sixteenth card fills a board with nothing to remove.
std::string LowCardsFirst() {
    // Ids run in suits of 13, so these are ranks 1 to 4 of each suit. No two of them add up to
    // more than 8, so no pair makes ten, and none is a ten itself.
    std::string deal = "1 2 3 4 14 15 16 17 27 28 29 30 40 41 42 43";
    for (int id = 1; id <= 52; ++id) {
        // The other 36 cards follow in id order, which makes 52 different ids, as a deal line
        // needs.
        if (RankOf(id) > 4) {
            // Appended in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) on
            // " " + std::to_string(id), and the release build makes that an error.
            deal += ' ';
            deal += std::to_string(id);
        }
    }
    return deal;
}

// Returns the moves that place the first sixteen cards in boxes 0 to 15 in order, and appends the
// matching output to *expected without clearing it. The caller must pass a deal whose first
// sixteen cards may go anywhere: a face card would be refused in the wrong box, and the output
// would no longer match.
std::string FillBoard(const std::string& deal, std::string* expected) {
    // std::get throws when ParseDeal did not yield Cards, so a malformed deal fails the test here
    // and not later as a puzzling difference in output.
    const auto cards = std::get<Cards>(ParseDeal(deal));
    std::string script;
    for (int b = 0; b < 16; ++b) {
        script += "box " + std::to_string(b) + "\n";
        *expected += "> box " + std::to_string(b) + "\nplace box " + std::to_string(b) + " card " +
                     std::to_string(cards[b]) + "\n";
        // The last card is followed neither by a deal nor by a removal line, because what comes
        // next depends on the board; the caller supplies it.
        if (b < 15) {
            *expected +=
                "deal " + std::to_string(b + 2) + " card " + std::to_string(cards[b + 1]) + "\n";
        }
    }
    return script;
}

// Covers both ways to lose, a full board with nothing to remove and a face card with no place
// left, and both answers to the question that follows.
TEST(Replay, YesStartsTheNextDealLineAndNoEndsTheProgram) {
    const std::string first = LowCardsFirst();
    // Four low cards, then a King that finds every corner taken.
    std::string second = "1 2 3 4 13";
    for (int id = 5; id <= 52; ++id) {
        // 13 already stands fifth, and a repeated id would not make a valid deal.
        if (id != 13) {
            second += ' ';
            second += std::to_string(id);
        }
    }
    std::string filled;
    // The line right after "yes" is read as the next deal, so the second shuffle must echo it
    // exactly. Its low cards fill the corners 0, 3, 12 and 15, the only places for a King, and the
    // game is lost as soon as card 13 is dealt.
    const std::string script = first + "\n" + FillBoard(first, &filled) + "yes\n" + second +
                               "\nbox 0\nbox 3\nbox 12\nbox 15\nno\nbox 5\n";
    const ScriptRun run = RunScript(script);
    // Both losses count although they end differently, one leading to a new game and the other to
    // the end of the program.
    EXPECT_EQ(run.result.losses, 2);
    EXPECT_EQ(run.result.wins, 0);
    EXPECT_EQ(run.err, "");
    // After "no" the script is still read: "box 5" is echoed and ignored, and the end report marks
    // the game as "ended". The report shows the second board, with DealCount 5 for four placed
    // cards and the King in hand.
    EXPECT_EQ(run.out,
              "window about\nshuffle " + first + "\ndeal 1 card 1\n" + filled +
                  "cue ahoo.wav\n"
                  "message 4 \"Wimp Meter\" \"No Cards can be removed!\\r\\nCan you stand "
                  "another thrashing\"\n"
                  "answer yes\n"
                  "shuffle " +
                  second +
                  "\n"
                  "deal 1 card 1\n"
                  "> box 0\nplace box 0 card 1\ndeal 2 card 2\n"
                  "> box 3\nplace box 3 card 2\ndeal 3 card 3\n"
                  "> box 12\nplace box 12 card 3\ndeal 4 card 4\n"
                  "> box 15\nplace box 15 card 4\ndeal 5 card 13\n"
                  "cue laugh1.wav\n"
                  "message 4 \"Wimp Meter\" \"That King has no where to go!\\r\\nCan you stand "
                  "another thrashing\"\n"
                  "answer no\n"
                  "window farewell\n"
                  "program ends\n"
                  "> box 5\n"
                  "ignored\n"
                  "end\n"
                  "board  1   0   0   2 \n"
                  "board  0   0   0   0 \n"
                  "board  0   0   0   0 \n"
                  "board  3   0   0   4 \n"
                  "flags DealCount=5 CardInHand=1 DealReady=0 BoardFull=0 RemovalPhase=0 "
                  "NoMoves=1 PairPending=0 DraggedBox=0 GameInProgress=1 SoundOn=1 ended\n"
                  "marked\n");
}

TEST(Replay, WithoutADealLineYesDealsSeedZeroAndAnUnansweredQuestionEndsTheReplay) {
    const std::string first = LowCardsFirst();
    std::string filled;
    // Whatever the time of day, so that the same script always replays alike.
    const std::string script = first + "\n" + FillBoard(first, &filled) + "yes\nbox 4\n";
    const ScriptRun run = RunScript(script);
    const auto fresh = DealForSeed(0);
    // The line after "yes" is a move and not a deal, so seed 0 is dealt. That line must not be
    // swallowed by the check: "> box 4" has to appear as the first move of the new game.
    EXPECT_NE(run.out.find("answer yes\nshuffle " + FormatDeal(fresh) + "\ndeal 1 card " +
                           std::to_string(fresh[0]) + "\n> box 4\n"),
              std::string::npos)
        << run.out;
    // Playing the script a second time guards against a deal that depends on the clock or on state
    // left from the first run.
    EXPECT_EQ(RunScript(script).out, run.out);

    // "click 9" cannot answer a yes/no question, so the replay stops at the open question.
    // FillBoard appends to filled again here, which does no harm because it is not read
    // afterwards.
    const ScriptRun open = RunScript(first + "\n" + FillBoard(first, &filled) + "click 9\n");
    // Stopping at an unanswered question is a normal end: the exit code is 0, the loss already
    // counts and the end report is still printed.
    EXPECT_EQ(open.result.exitCode, 0);
    EXPECT_EQ(open.result.losses, 1);
    // The backslashes are doubled because the log shows the line break of the message as the
    // characters \r\n, which keeps each message on one line.
    const std::string tail =
        "message 4 \"Wimp Meter\" \"No Cards can be removed!\\r\\nCan you stand another "
        "thrashing\"\n"
        "no answer in the script: the replay ends here\n"
        "end\n";
    ASSERT_NE(open.out.find(tail), std::string::npos) << open.out;
    // The line that failed to answer is not echoed as a move either.
    EXPECT_EQ(open.out.find("> click 9"), std::string::npos);
    EXPECT_NE(open.out.find("BoardFull=1 RemovalPhase=0 NoMoves=1"), std::string::npos);
}

TEST(Replay, ScriptsOutsideTheNotationAreRefusedByLine) {
    struct Case {
        std::string script;
        std::string error;
    };
    const std::string deal = DealLine(1);
    const Case cases[] = {
        {deal + "box 1\nbox 16\n", "line 3: \"box\" takes one box number, 0 to 15\n"},
        {deal + "\njump 3\n", "line 3: not a move: \"jump 3\"\n"},
        {deal + "discard\n", "line 2: \"discard\" takes a box number, 0 to 15, or \"deck\"\n"},
        {deal + "ok please\n", "line 2: \"ok\" takes no argument\n"},
        {deal + "click -1\n", "line 2: \"click\" takes one box number, 0 to 15\n"},
        {"box 1\n", "line 1: a replay starts with a deal line of 52 card ids\n"},
        {"", "line 1: a replay starts with a deal line of 52 card ids\n"},
        {"1 2 3\n", "line 1: expected 52 card ids, found 3 words\n"},
        {"\n# comment\n\n", "line 4: a replay starts with a deal line of 52 card ids\n"},
        {deal + "box 05\n", "line 2: \"box\" takes one box number, 0 to 15\n"},
        {deal + "click +1\n", "line 2: \"click\" takes one box number, 0 to 15\n"},
        {deal + std::string(kMaxLineBytes + 1, '#') + "\n", "line 2: longer than 4096 bytes\n"},
        {deal + "box 1\n" + deal,
         "line 3: a deal line comes first or right after a \"yes\" "
         "that starts a game\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.result.exitCode, 1) << c.script;
        // Comparing the whole error stream also proves that only the first bad line is reported.
        EXPECT_EQ(run.err, "shucks-lab: " + c.error) << c.script;
    }
    // The script is read as it is played: a bad line stops the replay where
    // it stands, with no end report.
    const ScriptRun stopped = RunScript(deal + "box 1\nbox 99\nbox 2\n");
    // The move before the bad line was carried out and its output stays; refusing the script does
    // not undo it.
    EXPECT_NE(stopped.out.find("> box 1\nplace box 1 card 48\ndeal 2 card 46\n"), std::string::npos)
        << stopped.out;
    EXPECT_EQ(stopped.out.find("> box 2"), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("end\n"), std::string::npos) << stopped.out;
}

// Endless input: blank lines without end after a line outside the notation.
// A replay that held its script before playing it would never come back.
class EndlessBlankLines : public std::streambuf {
  public:
    explicit EndlessBlankLines(std::string head) : head_(std::move(head)) {
        // Has to use the member and not the parameter, which was moved from and goes away after
        // the constructor.
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

  protected:
    // Runs whenever the current buffer is used up. It rewinds to the start of the same newlines
    // and never returns end of file, which is what makes the input endless.
    int_type underflow() override {
        setg(blanks_.data(), blanks_.data(), blanks_.data() + blanks_.size());
        // to_int_type keeps the character apart from the end-of-file value; underflow returns it
        // without consuming it.
        return traits_type::to_int_type(blanks_[0]);
    }

  private:
    std::string head_;
    // The size only sets how often underflow runs, but it must not be zero, because the first
    // character is read each time.
    std::string blanks_ = std::string(4096, '\n');
};

TEST(Replay, PlaysEachLineAsItIsRead) {
    EndlessBlankLines script(DealLine(1) + "\n\nbox 0\n" + std::string(kMaxLineBytes + 1, ' ') +
                             "\n");
    std::istream in(&script);
    std::ostringstream out;
    std::ostringstream err;
    const ReplayResult result = RunReplay(in, out, err);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(err.str(), "shucks-lab: line 5: longer than 4096 bytes\n");
    EXPECT_NE(out.str().find("> box 0\nplace box 0 card 48\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace shucks::lab::testing
