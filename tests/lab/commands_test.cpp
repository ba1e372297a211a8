#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "lab/commands.h"
#include "lab/parse.h"
#include "lab/solver.h"
#include "lab_support.h"

namespace shucks::lab::testing {
namespace {

struct Output {
    std::string text;
    int status = -1;
};

// Runs the built program through the shell and collects its standard output.
Output RunLab(const std::string& arguments, const std::string& input = "") {
    const std::string command =
        "printf '%s' '" + input + "' | '" SHUCKS_LAB_EXE "' " + arguments + " 2>/dev/null";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.text.append(buffer, n);
    }
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(DealCommand, PrintsTheGamesDealForTheSeed) {
    for (const int seed : {0, 1, 777, 5000, 9999}) {
        const Output out = RunLab("deal " + std::to_string(seed));
        ASSERT_EQ(out.status, 0) << seed;
        const auto parsed = ParseDeal(out.text);
        ASSERT_TRUE(std::holds_alternative<Cards>(parsed)) << out.text;
        const Cards& cards = std::get<Cards>(parsed);
        EXPECT_TRUE(IsPermutation(cards));
        EXPECT_EQ(cards, DealForSeed(seed)) << seed;
    }
    EXPECT_NE(RunLab("deal 1").text, RunLab("deal 2").text);
}

TEST(DealCommand, RefusesBadSeeds) {
    for (const char* bad : {"deal", "deal 10000", "deal -1", "deal 12x", "deal 1 2"}) {
        const Output out = RunLab(bad);
        EXPECT_EQ(out.status, 2) << bad;
        EXPECT_EQ(out.text, "") << bad;
    }
}

TEST(SolveCommand, AnswersGoodLinesAndNamesBadOnes) {
    std::string good = FormatDeal(DealForSeed(1));
    std::string repeated = good;
    repeated.replace(0, repeated.find(' '), "46");  // 46 is also the second card
    const std::string input = good + "\n" + "1 2 3\n" + repeated + "\n" +
                              FormatDeal(DealForSeed(0)) + "\n" + good + " 53\n" + "x" +
                              good.substr(2) + "\n" + "\n";
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunSolve(in, out, err, false), 1);

    Solver solver;
    const auto answer = [&](int seed) {
        const Solution s = solver.Solve(RankDeal::FromCards(DealForSeed(seed)));
        return std::string(s.won ? "win " : "loss ") + std::to_string(s.states) + "\n";
    };
    EXPECT_EQ(out.str(), answer(1) + answer(0));
    const std::string e = err.str();
    EXPECT_NE(e.find("line 2: expected 52 card ids, found 3 words"), std::string::npos) << e;
    EXPECT_NE(e.find("line 3: card id 46 appears twice"), std::string::npos) << e;
    EXPECT_NE(e.find("line 5: expected 52 card ids, found 53 words"), std::string::npos) << e;
    EXPECT_NE(e.find("line 6: \"x\" is not a card id"), std::string::npos) << e;
    EXPECT_NE(e.find("line 7: expected 52 card ids, found 0 words"), std::string::npos) << e;
    EXPECT_EQ(e.find("line 1:"), std::string::npos) << e;
    EXPECT_EQ(e.find("line 4:"), std::string::npos) << e;
}

TEST(SolveCommand, RangeErrorsAndExitStatusOfTheProgram) {
    std::string line = FormatDeal(DealForSeed(3));
    const std::size_t last = line.rfind(' ');
    const std::string outOfRange = line.substr(0, last) + " 0";
    std::istringstream in(outOfRange + "\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunSolve(in, out, err, false), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("line 1: card id 0 is out of range (1 to 52)"), std::string::npos);

    const Output good = RunLab("solve", line + "\n");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.text.substr(0, 4), "win ");
    const Output bad = RunLab("solve", line + "\n" + "junk\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.text, good.text);
}

TEST(SolveCommand, MovesFollowEachWinAndReplayToAWin) {
    const std::string deal = DealLine(4);
    std::istringstream in(deal);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunSolve(in, out, err, true), 0);
    const std::string text = out.str();
    ASSERT_EQ(text.substr(0, 4), "win ");
    const std::string moves = text.substr(text.find('\n') + 1);
    EXPECT_EQ(moves.substr(0, 6), "  box ");
    const ScriptRun run = RunScript(deal + moves);
    EXPECT_EQ(run.result.wins, 1) << run.out;
}

TEST(StatsCommand, CountsEverySeedAndWritesTheTable) {
    const std::string csv = ::testing::TempDir() + "lab_stats.csv";
    const Output out = RunLab("stats --jobs 3 --csv '" + csv + "'");
    ASSERT_EQ(out.status, 0);
    EXPECT_NE(out.text.find("deals                      10000"), std::string::npos) << out.text;
    FILE* file = std::fopen(csv.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char row[128];
    int rows = 0;
    int wins = 0;
    std::string first;
    while (std::fgets(row, sizeof row, file) != nullptr) {
        if (rows == 0) {
            first = row;
        } else if (std::string(row).find(",win,") != std::string::npos) {
            ++wins;
        }
        ++rows;
    }
    std::fclose(file);
    EXPECT_EQ(first, "seed,verdict,states\n");
    EXPECT_EQ(rows, 10001);
    EXPECT_NE(out.text.find("winnable with perfect play " + std::to_string(wins) + " "),
              std::string::npos)
        << out.text;
    EXPECT_EQ(RunLab("stats --jobs 0").status, 2);
}

}  // namespace
}  // namespace shucks::lab::testing
