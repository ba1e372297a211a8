// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "lab/commands.h"
#include "lab/parse.h"
#include "lab/solver.h"
#include "lab_support.h"

namespace shucks::lab::testing {
namespace {

// Checks the lab commands in two ways: RunLab starts the built program through the shell and
// brings back its text, errors and exit status, while other tests call RunSolve and RunStats
// directly on string streams. Expected answers come from DealForSeed and Solver rather than from
// stored numbers. Throughout, status 0 means success, 1 that some input lines were refused, and 2
// bad arguments or failed input or output. A status of -1 stands for a run that could not be
// started or did not exit normally.
struct Output {
    std::string text;   // standard output
    std::string error;  // standard error
    int status = -1;
};

// A scratch path of this test process alone: ctest runs the cases of this
// file side by side, each in a process of its own.
std::string Scratch(const std::string& name) {
    return ::testing::TempDir() + "lab_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    // A file that cannot be opened reads as empty text.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(file);
    }
    return text;
}

// Runs the built program through the shell. `arguments` is shell text, so a
// case may redirect the output itself; `timeout` keeps a program that waits
// forever from stopping the suite.
Output RunLab(const std::string& arguments, const std::string& input = "") {
    // popen gives a single pipe, which carries standard output, so the error text goes through a
    // scratch file.
    const std::string errors = Scratch("stderr.txt");
    // printf '%s' passes percent signs and backslashes through unchanged, but a single quote in
    // `input` would end the quoting. Redirections in `arguments` override the pipes on either
    // side: `</` replaces the piped input and `>/dev/full` the captured output. The pipeline's
    // status is that of `timeout`, which hands on the program's own status, or 124 when the time
    // ran out.
    const std::string command = "printf '%s' '" + input + "' | timeout 120 '" SHUCKS_LAB_EXE "' " +
                                arguments + " 2>'" + errors + "'";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    // Reads to the end before pclose, so that a long output cannot fill the pipe or be cut off.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.text.append(buffer, n);
    }
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the program has finished writing its errors.
    out.error = ReadFile(errors);
    std::remove(errors.c_str());
    return out;
}

TEST(DealCommand, PrintsTheGamesDealForTheSeed) {
    // 0 and 9999 are the two ends of the seed range; 10000 is refused in the next test.
    for (const int seed : {0, 1, 777, 5000, 9999}) {
        const Output out = RunLab("deal " + std::to_string(seed));
        ASSERT_EQ(out.status, 0) << seed;
        const auto parsed = ParseDeal(out.text);
        ASSERT_TRUE(std::holds_alternative<Cards>(parsed)) << out.text;
        const Cards& cards = std::get<Cards>(parsed);
        EXPECT_TRUE(IsPermutation(cards));
        EXPECT_EQ(cards, DealForSeed(seed)) << seed;
    }
    // Guards against a program that prints the same deal whatever the seed.
    EXPECT_NE(RunLab("deal 1").text, RunLab("deal 2").text);
}

TEST(CommandLine, RefusesBadArgumentsWithAHint) {
    // Numbers are canonical decimal everywhere: one spelling per value.
    for (const char* bad :
         {"deal",         "deal 10000",      "deal -1",        "deal 12x",       "deal 1 2",
          "deal -0",      "deal 007",        "deal +1",        "deal 00",        "deal ''",
          "deal ' 1'",    "stats --jobs 01", "stats --jobs 0", "stats --csv ''", "stats --csv",
          "solve --move", "replay x",        "--frob",         "frob",           "",
          // An option given twice is a mistake, even with the same value.
          "solve --moves --moves", "stats --jobs 2 --jobs 3", "stats --jobs 2 --jobs 2",
          "stats --csv /dev/null --csv /dev/null"}) {
        const Output out = RunLab(bad);
        EXPECT_EQ(out.status, 2) << bad;
        // A refused command leaves standard output empty, so a script cannot take part of an
        // answer for a result.
        EXPECT_EQ(out.text, "") << bad;
        // The leading line break demands that the hint stands on a line of its own, after the
        // error message.
        EXPECT_NE(out.error.find("\nTry 'shucks-lab --help' for more information.\n"),
                  std::string::npos)
            << bad << ": " << out.error;
    }
    // 0 and 10 show that a zero is refused only as a leading digit.
    for (const char* good : {"deal 0", "deal 10", "deal 9999"}) {
        EXPECT_EQ(RunLab(good).status, 0) << good;
    }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    // Help also wins when it follows a command or other valid options.
    for (const char* help : {"--help", "-h", "help", "deal --help", "stats --jobs 2 --help"}) {
        const Output out = RunLab(help);
        EXPECT_EQ(out.status, 0) << help;
        EXPECT_EQ(out.text.substr(0, 22), "Usage: shucks-lab deal") << help;
        EXPECT_EQ(out.error, "") << help;
    }
    const Output help = RunLab("--help");
    for (const char* word :
         {"solve", "--moves", "stats", "--jobs", "--csv", "replay", "seed 0", "Exit status"}) {
        EXPECT_NE(help.text.find(word), std::string::npos) << word;
    }
    const Output version = RunLab("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text.substr(0, 11), "shucks-lab ");
    // The first line break is also the last character, so the version is exactly one line.
    EXPECT_EQ(version.text.find('\n'), version.text.size() - 1) << version.text;
}

// Output that never reached its file is a failure the caller must see, with
// the system's reason.
TEST(CommandLine, ALostOutputIsAnError) {
    const std::string deal = FormatDeal(DealForSeed(4)) + "\n";
    struct Case {
        std::string arguments;
        std::string input;
    };
    const Case cases[] = {
        {"deal 1", ""},          {"solve", deal},          {"solve --moves", deal},
        {"replay", deal + "box 0\n"}, {"stats --jobs 4", ""}, {"--help", ""},
        {"help", ""},            {"--version", ""},
    };
    for (const Case& c : cases) {
        // /dev/full accepts the open and fails the writes for lack of space. A short answer may
        // sit in a buffer until the program flushes it, so the error has to be noticed even at the
        // very end.
        const Output out = RunLab(c.arguments + " >/dev/full", c.input);
        EXPECT_EQ(out.status, 2) << c.arguments;
        EXPECT_EQ(out.error,
                  "shucks-lab: cannot write to standard output: No space left on device\n")
            << c.arguments;
    }
    // Also when the loss comes while the answers are still being written.
    std::string deals;
    // The input travels inside the command text: 400 deals of about 147 bytes come to some 59 KB.
    // Linux limits a single argument to 128 KiB and popen hands the command to the shell as one,
    // so the count cannot grow much beyond twice this.
    for (int seed = 0; seed < 400; ++seed) {
        deals += FormatDeal(DealForSeed(seed)) + "\n";
    }
    const Output many = RunLab("solve --moves >/dev/full", deals);
    EXPECT_EQ(many.status, 2);
    EXPECT_EQ(many.error, "shucks-lab: cannot write to standard output: No space left on device\n");
}

// An input that cannot be read is the system's failure, not a refused line.
// Folders, as a closed standard input would be taken over by any library
// preloaded into the program (libfaketime opens a file at start-up).
TEST(CommandLine, AnUnreadableInputIsAnError) {
    struct Case {
        const char* arguments;
        const char* reason;
    };
    // The shell can open a folder for reading; the failure comes only when the program reads from
    // it.
    const Case cases[] = {
        {"solve </", "Is a directory"},
        {"solve --moves <.", "Is a directory"},
        {"replay </", "Is a directory"},
    };
    for (const Case& c : cases) {
        const Output out = RunLab(c.arguments);
        EXPECT_EQ(out.status, 2) << c.arguments;
        EXPECT_EQ(out.text, "") << c.arguments;
        EXPECT_EQ(out.error, std::string("shucks-lab: cannot read the input: ") + c.reason + "\n")
            << c.arguments;
    }
}

// Sets only the two fields that the cases vary; the rest keep their defaults.
StatsRequest Request(int jobs, std::optional<std::string> csv) {
    StatsRequest request;
    request.jobs = jobs;
    request.csv = std::move(csv);
    return request;
}

TEST(StatsCommand, TheTableFileFailsLoudlyAndNeverWaitsForAReader) {
    const std::string dir = Scratch("fifo");
    const std::string fifo = dir + "/table";
    // Removing the folder first matters when a process id comes round again: mkfifo fails if the
    // name already exists.
    ASSERT_EQ(
        std::system(
            ("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && mkfifo '" + fifo + "'").c_str()),
        0);
    struct Case {
        std::string csv;
        std::string error;
        bool summed;  // the table failed only after the summary was written
    };
    // /dev/full opens normally and fails while being written, by which time the summary is out.
    // The other three cannot be opened for writing, and no summary may appear. A plain blocking
    // open of the FIFO would wait for a reader forever, so this case also shows that the command
    // does not hang.
    const Case cases[] = {
        {"/dev/full", "shucks-lab: writing /dev/full failed: No space left on device\n", true},
        {fifo, "shucks-lab: cannot write " + fifo + ": it is a FIFO with no reader\n", false},
        {dir + "/no/such/folder.csv",
         "shucks-lab: cannot write " + dir + "/no/such/folder.csv: No such file or directory\n",
         false},
        {dir, "shucks-lab: cannot write " + dir + ": Is a directory\n", false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunStats(Request(4, c.csv), out, err), 2) << c.csv;
        EXPECT_EQ(err.str(), c.error);
        EXPECT_EQ(out.str().starts_with("deals                      10000"), c.summed) << c.csv;
    }

    // With a reader the FIFO takes the whole table. The reader opens first,
    // non-blocking, so that it is there before the program looks for it.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets this open return although no writer has come yet.
    ASSERT_GE(reader, 0);
    // Errors join standard output here, so that a failure below can show what the program said.
    FILE* lab = popen(
        ("timeout 120 '" SHUCKS_LAB_EXE "' stats --jobs 4 --csv '" + fifo + "' 2>&1").c_str(), "r");
    ASSERT_NE(lab, nullptr);
    std::string table;
    for (;;) {
        // Until a writer comes, the FIFO shows neither data nor hang-up.
        pollfd wait{reader, POLLIN, 0};
        // Two minutes without data or hang-up end the loop, so a program that never opens the FIFO
        // fails the checks below instead of blocking the suite.
        if (poll(&wait, 1, 120000) <= 0) {
            break;
        }
        char buffer[4096];
        // Zero bytes after a wake-up mean that the writer has closed and the table is complete.
        // EAGAIN and EINTR only mean try again.
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) {
            table.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    // Closed before waiting for the program: if the loop gave up early, a writer stuck on a full
    // FIFO gets an error instead of blocking pclose.
    close(reader);
    std::string said;
    for (int c = std::fgetc(lab); c != EOF; c = std::fgetc(lab)) {
        said += static_cast<char>(c);
    }
    const int status = pclose(lab);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << said;
    EXPECT_EQ(table.substr(0, 20), "seed,verdict,states\n");
    // One heading and a row for each of the 10000 seeds.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 10001);

    // The program says the table's loss too, with its reason.
    const Output full = RunLab("stats --jobs 4 --csv /dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.error, "shucks-lab: writing /dev/full failed: No space left on device\n");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(SolveCommand, AnswersGoodLinesAndNamesBadOnes) {
    std::string good = FormatDeal(DealForSeed(1));
    std::string repeated = good;
    // Seed 1 deals 48 and then 46, so putting 46 in the first place makes positions 1 and 2 equal.
    repeated.replace(0, repeated.find(' '), "46");  // 46 is also the second card
    const std::string input = good + "\n" + "1 2 3\n" + repeated + "\n" +
                              FormatDeal(DealForSeed(0)) + "\n" + good + " 53\n" + "x" +
                              good.substr(2) + "\n" +
                              "\n"                // blank lines and comments are skipped
                              "# seed 1 again\n"  // and counted
                              " \t \r\n" +
                              "0" + good + "\n" + std::string(5000, ' ') + good + "\n" + good;
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    // One refused line is enough for status 1, yet the good lines around it still get their
    // answers.
    EXPECT_EQ(RunSolve(in, out, err, false), 1);

    Solver solver;
    // Builds the expected line from a separate solve, with the same count of states that the
    // command prints.
    const auto answer = [&](int seed) {
        const Solution s = solver.Solve(RankDeal::FromCards(DealForSeed(seed)));
        return std::string(s.won ? "win " : "loss ") + std::to_string(s.states) + "\n";
    };
    EXPECT_EQ(out.str(), answer(1) + answer(0) + answer(1));
    EXPECT_EQ(err.str(),
              "shucks-lab: line 2: expected 52 card ids, found 3 words\n"
              "shucks-lab: line 3: card id 46 appears twice (positions 1 and 2)\n"
              "shucks-lab: line 5: expected 52 card ids, found 53 words\n"
              "shucks-lab: line 6: \"x\" is not a card id\n"
              "shucks-lab: line 10: \"048\" is not a card id\n"
              "shucks-lab: line 11: longer than 4096 bytes\n");
}

// Lines up to the limit are read whole, longer ones refused without being
// kept, whatever follows them.
TEST(SolveCommand, TheLineLimitIsExact) {
    const std::string good = FormatDeal(DealForSeed(2));
    const auto padded = [&](std::size_t bytes) {
        // Pads with trailing blanks to an exact length. `bytes` must not be less than the deal's
        // own length, or the unsigned subtraction wraps round.
        return good + std::string(bytes - good.size(), ' ');
    };
    struct Case {
        std::string input;
        std::string out;  // "w" for each answer
        std::string err;
    };
    // The limit itself passes and one byte more fails, with or without a line break at the end.
    // The last case is 3 * 4096 + 7 = 12295 bytes long: its tail must be thrown away and not read
    // as further lines, so that the good deal after it is still answered.
    const Case cases[] = {
        {padded(kMaxLineBytes) + "\n" + good + "\n", "ww", ""},
        {padded(kMaxLineBytes), "w", ""},
        {padded(kMaxLineBytes + 1) + "\n" + good + "\n", "w", "line 1: longer than 4096 bytes"},
        {padded(kMaxLineBytes + 1), "", "line 1: longer than 4096 bytes"},
        {good + "\n" + std::string(3 * kMaxLineBytes + 7, 'x') + "\n\n" + good, "ww",
         "line 2: longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunSolve(in, out, err, false), c.err.empty() ? 0 : 1) << c.input.size();
        std::string answers;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            // Reduces an answer to one letter, so the cases compare how many answers came and
            // their form, not the solver's numbers.
            answers += line.substr(0, 4) == "win " || line.substr(0, 5) == "loss " ? "w" : "?";
        }
        EXPECT_EQ(answers, c.out) << c.input.size();
        EXPECT_EQ(err.str(), c.err.empty() ? "" : "shucks-lab: " + c.err + "\n") << c.input.size();
    }
}

TEST(SolveCommand, RangeErrorsAndExitStatusOfTheProgram) {
    std::string line = FormatDeal(DealForSeed(3));
    const std::size_t last = line.rfind(' ');
    // Only the last id changes, so the count of 52 still holds and the range check is what refuses
    // the line.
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
    // The junk line changes the status but not a byte of the good line's answer.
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
    // Everything after the first line is the move list. The board starts empty, so the first move
    // has to be a placement into a box.
    const std::string moves = text.substr(text.find('\n') + 1);
    EXPECT_EQ(moves.substr(0, 6), "  box ");
    // The printed moves are fed back as a script behind their deal, which shows that they are
    // legal and complete and not merely well formed.
    const ScriptRun run = RunScript(deal + moves);
    EXPECT_EQ(run.result.wins, 1) << run.out;
}

TEST(StatsCommand, CountsEverySeedAndWritesTheTable) {
    const std::string csv = Scratch("stats.csv");
    std::ostringstream summary;
    std::ostringstream err;
    std::size_t lastDone = 0;
    std::size_t total = 0;
    StatsRequest request = Request(3, csv);
    request.progress = [&](std::size_t done, std::size_t of) {
        lastDone = done;
        total = of;
    };
    ASSERT_EQ(RunStats(request, summary, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(total, 10000u);
    // Asks only that progress was reported at all, not that the last report reached the total.
    EXPECT_GT(lastDone, 0u);
    Output out;
    out.text = summary.str();
    EXPECT_NE(out.text.find("deals                      10000"), std::string::npos) << out.text;
    FILE* file = std::fopen(csv.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char row[128];
    int rows = 0;
    int wins = 0;
    std::string first;
    std::string second;
    while (std::fgets(row, sizeof row, file) != nullptr) {
        if (rows == 0) {
            first = row;
        } else if (rows == 1) {
            second = row;
        }
        // The heading row is left out, and the commas on both sides match the verdict column
        // alone.
        if (rows > 0 && std::string(row).find(",win,") != std::string::npos) {
            ++wins;
        }
        ++rows;
    }
    std::fclose(file);
    // Removed before the checks, so a failed expectation leaves no file behind.
    std::remove(csv.c_str());
    EXPECT_EQ(first, "seed,verdict,states\n");
    EXPECT_EQ(rows, 10001);
    // The summary must agree with the table's own count. The blank after the number keeps a count
    // such as 81 from matching 812.
    EXPECT_NE(out.text.find("winnable with perfect play " + std::to_string(wins) + " "),
              std::string::npos)
        << out.text;
    // Seed 0 is its own row, checked against the solver.
    Solver solver;
    const Solution zero = solver.Solve(RankDeal::FromCards(DealForSeed(0)));
    // The second line of the file must be seed 0, which also shows that the rows start in seed
    // order although three jobs share the work.
    EXPECT_EQ(second, "0," + std::string(zero.won ? "win," : "loss,") +
                          std::to_string(zero.states) + "\n");
    EXPECT_EQ(RunLab("stats --jobs 0").status, 2);
}

}  // namespace
}  // namespace shucks::lab::testing
