// SPDX-License-Identifier: MIT
// Looking up run-time files by bare name: exact and case-blind matches, and
// everything that must not be read (other folders, links out, directories,
// pipes, unreadable and oversized files), also while links are swapped.
#include "files/runtime_files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"

// A stand-in for a file system whose lookups hang (a dead network share):
// while `g_watchStalled` is set, every lookup by path that this process makes
// through these calls and that names the folder "stalled-share" is counted
// and fails at once instead of being made. A real one would hold the caller
// for as long as the share stays dead.
namespace {
std::atomic<bool> g_watchStalled{false};
std::atomic<int> g_stalledLookups{0};

bool Stalls(const char* path) {
    if (!g_watchStalled.load() || path == nullptr || std::strstr(path, "stalled-share") == nullptr) {
        return false;
    }
    g_stalledLookups.fetch_add(1);
    errno = EIO;
    return true;
}

template <typename Fn>
Fn* Real(const char* name) {
    return reinterpret_cast<Fn*>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept {
    static auto* const real = Real<int(int, const char*, struct stat*, int)>("fstatat");
    return Stalls(path) ? -1 : real(dir, path, st, flags);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    static auto* const real = Real<int(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return Stalls(path) ? -1 : real(dir, path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    static auto* const real = Real<int(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return Stalls(path) ? -1 : real(path, flags, mode);
}

namespace shucks::files {
namespace {

namespace fs = std::filesystem;

class RuntimeFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_.emplace("shucks_files");
        root_ = scratch_->path();
        dir_ = root_ / "work";
        fs::create_directories(dir_);
    }
    void TearDown() override { scratch_.reset(); }

    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::optional<shucks::testing::ScratchFolder> scratch_;
    fs::path root_;
    fs::path dir_;  // stands for the working directory
};

TEST_F(RuntimeFilesTest, ExactNameIsReadWhole) {
    const std::string content("line one\r\nline two\0after a zero byte", 35);
    Write(dir_ / "shucks!.hep", content);
    Write(dir_ / "empty.wav", "");

    EXPECT_EQ(Read("shucks!.hep", kMaxFileBytes, dir_), content);
    EXPECT_EQ(Read("empty.wav", kMaxFileBytes, dir_), std::string());
    EXPECT_EQ(Read("absent.wav", kMaxFileBytes, dir_), std::nullopt);
    EXPECT_EQ(Read("x.wav", kMaxFileBytes, root_ / "no-such-folder"), std::nullopt);
}

TEST_F(RuntimeFilesTest, DefaultFolderIsTheWorkingDirectory) {
    Write(dir_ / "aboutshu.bmp", "BM");
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const auto found = Read("ABOUTSHU.BMP");
    fs::current_path(before);
    EXPECT_EQ(found, "BM");
}

TEST_F(RuntimeFilesTest, CaseBlindMatchWhenNoExactName) {
    Write(dir_ / "WOOW1.WAV", "upper");
    EXPECT_EQ(Read("Woow1.wav", kMaxFileBytes, dir_), "upper");
    // Case only: a name of another length or spelling is not a match.
    EXPECT_EQ(Read("Woow1.wa", kMaxFileBytes, dir_), std::nullopt);
    EXPECT_EQ(Read("Woow2.wav", kMaxFileBytes, dir_), std::nullopt);
}

TEST_F(RuntimeFilesTest, ExactNameWinsOverCaseVariantsAndVariantsGoByByteOrder) {
    Write(dir_ / "woow1.wav", "lower");
    Write(dir_ / "WOOW1.WAV", "upper");
    Write(dir_ / "Woow1.WAV", "mixed");
    EXPECT_EQ(Read("woow1.wav", kMaxFileBytes, dir_), "lower");
    EXPECT_EQ(Read("Woow1.WAV", kMaxFileBytes, dir_), "mixed");
    // No exact match: the first of the variants in byte order ('W' < 'w').
    EXPECT_EQ(Read("wOOW1.wav", kMaxFileBytes, dir_), "upper");
}

TEST_F(RuntimeFilesTest, NamesThatAreNotBareAreNotFound) {
    fs::create_directory(dir_ / "sub");
    Write(dir_ / "sub" / "in-sub.wav", "sub");
    Write(root_ / "outside.wav", "outside");
    for (const std::string& name : std::vector<std::string>{
             "sub/in-sub.wav", "../outside.wav", (root_ / "outside.wav").string(), "./in-sub.wav",
             ".", "..", "", std::string("outside.wav\0x", 13), "sub/"}) {
        EXPECT_EQ(Read(name, kMaxFileBytes, dir_), std::nullopt) << '"' << name << '"';
    }
}

TEST_F(RuntimeFilesTest, LinksAreFollowedOnlyWithinTheFolder) {
    Write(root_ / "secret.txt", "outside");
    Write(dir_ / "real.wav", "inside");
    fs::create_directory(dir_ / "sub");
    Write(dir_ / "sub" / "deep.wav", "in a subfolder");
    Write(dir_ / "sub" / "real.wav", "in a subfolder");
    fs::create_directory_symlink(root_, dir_ / "up");
    struct Link {
        const char* name;
        fs::path target;
        std::optional<std::string> read;
    };
    const Link links[] = {
        {"out.wav", root_ / "secret.txt", std::nullopt},
        {"relative-out.wav", "../secret.txt", std::nullopt},
        {"through-a-folder-link.wav", "up/secret.txt", std::nullopt},
        {"into-sub.wav", "sub/deep.wav", std::nullopt},
        // A file of the same name in the folder itself must not be taken
        // for the one in the subfolder that the link names.
        {"into-sub-shadowed.wav", "sub/real.wav", std::nullopt},
        {"sub-round-trip.wav", "sub/../sub/real.wav", std::nullopt},
        {"sub-and-back.wav", "sub/./../real.wav", "inside"},
        {"through-a-folder-link-and-back.wav", "up/../real.wav", std::nullopt},
        {"dangling.wav", dir_ / "missing.wav", std::nullopt},
        {"to-the-folder.wav", ".", std::nullopt},
        {"alias.wav", "real.wav", "inside"},
        {"absolute-alias.wav", dir_ / "real.wav", "inside"},
        {"round-trip.wav", "../work/real.wav", "inside"},
        {"dotted.wav", "./sub/../real.wav", "inside"},
        {"chain.wav", "alias.wav", "inside"},
        {"loop-a.wav", "loop-b.wav", std::nullopt},
        {"loop-b.wav", "loop-a.wav", std::nullopt},
    };
    for (const Link& l : links) {
        fs::create_symlink(l.target, dir_ / l.name);
    }
    for (const Link& l : links) {
        EXPECT_EQ(Read(l.name, kMaxFileBytes, dir_), l.read) << l.name << " -> " << l.target;
    }
    // Case-blind names reach links too, with the same rule.
    EXPECT_EQ(Read("ALIAS.WAV", kMaxFileBytes, dir_), "inside");
    EXPECT_EQ(Read("OUT.WAV", kMaxFileBytes, dir_), std::nullopt);
}

// Links onto a share whose lookups hang, under the name and three case
// variants of it: deciding that they lead out must not look anything up
// there, or each of them holds the table for as long as the share hangs.
// The real file under the last variant is still found.
TEST_F(RuntimeFilesTest, LinksOntoAStalledShareAreRefusedWithoutLookingThere) {
    const fs::path share = root_ / "stalled-share";
    fs::create_directories(share / "sub");
    Write(share / "siren.wav", "outside");
    fs::create_symlink(share / "siren.wav", dir_ / "siren.wav");
    fs::create_symlink("../stalled-share/siren.wav", dir_ / "SIREN.WAV");
    fs::create_symlink(share / "sub" / ".." / "siren.wav", dir_ / "Siren.wav");
    fs::create_symlink("../stalled-share/sub/../../work/siren.waV", dir_ / "siren.WAV");
    Write(dir_ / "siren.waV", "inside");
    fs::create_symlink(share / "siren.wav", dir_ / "waah.wav");

    g_stalledLookups = 0;
    g_watchStalled = true;
    const auto siren = Read("siren.wav", kMaxFileBytes, dir_);
    const auto waah = Read("waah.wav", kMaxFileBytes, dir_);
    g_watchStalled = false;
    EXPECT_EQ(siren, "inside");
    EXPECT_EQ(waah, std::nullopt);
    EXPECT_EQ(g_stalledLookups.load(), 0);
}

TEST_F(RuntimeFilesTest, ChainOfLinksWithinTheFolderEndsAtTheHopLimit) {
    // Built by appending: GCC 12 at -O3 takes `"l" + std::to_string(i)` for an
    // overlapping copy and stops the release build with a false -Wrestrict.
    const auto link = [](int i) {
        std::string name = "l";
        name += std::to_string(i);
        return name;
    };
    Write(dir_ / "l0", "end");
    for (int i = 1; i <= kMaxLinkHops + 1; ++i) {
        fs::create_symlink(link(i - 1), dir_ / link(i));
    }
    EXPECT_EQ(Read(link(kMaxLinkHops), kMaxFileBytes, dir_), "end");
    EXPECT_EQ(Read(link(kMaxLinkHops + 1), kMaxFileBytes, dir_), std::nullopt);
}

// Another process swaps the entry between a link out of the folder, links
// within it and a plain file, as fast as it can, while the game reads it:
// every read must be the inside file or nothing, never a byte from outside.
TEST_F(RuntimeFilesTest, SwappingLinksWhileReadingNeverReadsOutside) {
    Write(root_ / "secret.txt", "OUTSIDE");
    Write(dir_ / "inside.wav", "inside");
    fs::create_directory(dir_ / "sub");
    const fs::path cue = dir_ / "cue.wav";
    const fs::path next = dir_ / ".next";
    const std::vector<fs::path> targets = {"inside.wav", root_ / "secret.txt", "../secret.txt",
                                           "sub/../inside.wav", ""};
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        for (std::size_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            const fs::path& target = targets[i % targets.size()];
            std::error_code ec;
            fs::remove(next, ec);
            if (target.empty()) {
                fs::create_hard_link(dir_ / "inside.wav", next, ec);
            } else {
                fs::create_symlink(target, next, ec);
            }
            // The folder "sub" swapped for a link out as well, so that a
            // target's folder part changes under the lookup too.
            if (i % 7 == 0) {
                fs::remove(dir_ / "sub", ec);
                fs::create_directory_symlink(root_, dir_ / "sub", ec);
            } else if (i % 7 == 3) {
                fs::remove(dir_ / "sub", ec);
                fs::create_directory(dir_ / "sub", ec);
            }
            if (!ec && std::rename(next.c_str(), cue.c_str()) == 0) {
                swaps.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    long inside = 0;
    long outside = 0;
    long other = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto got = Read(i % 2 == 0 ? "cue.wav" : "CUE.WAV", kMaxFileBytes, dir_);
        if (got == "inside") {
            ++inside;
        } else if (got && got->find("OUTSIDE") != std::string::npos) {
            ++outside;
        } else if (got) {
            ++other;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(other, 0);
    // The race was really run: the entry changed under the reads, and the
    // inside file was read through it.
    EXPECT_GT(swaps.load(), 100);
    EXPECT_GT(inside, 0);
}

TEST_F(RuntimeFilesTest, LinkOutOrDirectoryDoesNotHideARealFileOfAnotherCase) {
    Write(root_ / "secret.txt", "outside");
    fs::create_symlink(root_ / "secret.txt", dir_ / "siren.wav");
    Write(dir_ / "SIREN.WAV", "siren");
    fs::create_directory(dir_ / "waah.wav");
    Write(dir_ / "Waah.wav", "waah");

    EXPECT_EQ(Read("siren.wav", kMaxFileBytes, dir_), "siren");
    EXPECT_EQ(Read("waah.wav", kMaxFileBytes, dir_), "waah");
}

TEST_F(RuntimeFilesTest, DirectoriesAndPipesAreNotRead) {
    fs::create_directory(dir_ / "ahoo.wav");
    ASSERT_EQ(::mkfifo((dir_ / "laugh1.wav").c_str(), 0600), 0);
    fs::create_symlink("laugh1.wav", dir_ / "pipe-link.wav");
    fs::create_symlink("/dev/zero", dir_ / "device.wav");
    EXPECT_EQ(Read("ahoo.wav", kMaxFileBytes, dir_), std::nullopt);
    // Opening a pipe with no writer would wait for ever; it is not opened.
    EXPECT_EQ(Read("laugh1.wav", kMaxFileBytes, dir_), std::nullopt);
    EXPECT_EQ(Read("pipe-link.wav", kMaxFileBytes, dir_), std::nullopt);
    EXPECT_EQ(Read("device.wav", kMaxFileBytes, dir_), std::nullopt);
}

TEST_F(RuntimeFilesTest, FilesOverTheLimitAreNotRead) {
    Write(dir_ / "ten.txt", "0123456789");
    EXPECT_EQ(Read("ten.txt", 10, dir_), "0123456789");
    EXPECT_EQ(Read("ten.txt", 9, dir_), std::nullopt);

    // One byte over the default limit; sparse, so it costs no disk.
    { std::ofstream(dir_ / "huge.wav", std::ios::binary); }
    fs::resize_file(dir_ / "huge.wav", kMaxFileBytes + 1);
    EXPECT_EQ(Read("huge.wav", kMaxFileBytes, dir_), std::nullopt);

    // Told apart from a file that is not there or cannot be read.
    const Content huge = ReadContent("HUGE.WAV", kMaxFileBytes, dir_);
    EXPECT_EQ(huge.bytes, std::nullopt);
    EXPECT_TRUE(huge.tooLarge);
    EXPECT_TRUE(ReadContent("ten.txt", 9, dir_).tooLarge);
    EXPECT_FALSE(ReadContent("ten.txt", 10, dir_).tooLarge);
    EXPECT_FALSE(ReadContent("absent.txt", 9, dir_).tooLarge);
    fs::create_directory(dir_ / "folder.txt");
    EXPECT_FALSE(ReadContent("folder.txt", 0, dir_).tooLarge);
}

// Root reads whatever the permission bits say, so as root `check` runs in a
// child that has given up root for the "nobody" account. Returns what
// `check` returned, or -1 when root cannot be given up here.
int AsNobody(const std::function<int()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return 100;
    }
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(99);
        }
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 101;
    }
    return WEXITSTATUS(status) == 99 ? -1 : WEXITSTATUS(status);
}

TEST_F(RuntimeFilesTest, FileWithoutReadPermissionIsNotRead) {
    Write(dir_ / "copwhisl.wav", "sound");
    Write(dir_ / "siren.wav", "readable");
    fs::permissions(dir_ / "copwhisl.wav", fs::perms::none);
    fs::permissions(dir_ / "siren.wav",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // 0: as expected; 1: the unreadable file was read; 2: the readable one was not.
    const int result = AsNobody([&] {
        if (Read("copwhisl.wav", kMaxFileBytes, dir_)) {
            return 1;
        }
        return Read("siren.wav", kMaxFileBytes, dir_) == "readable" ? 0 : 2;
    });
    if (result < 0) {
        GTEST_SKIP() << "cannot give up root here";
    }
    EXPECT_EQ(result, 0);
}

// A file opened for reading in pieces is found as Read finds it, and its
// bytes land in the pieces in order, whatever their sizes and however many
// there are (more than one call of the kernel takes).
TEST_F(RuntimeFilesTest, OpenFileFillsPiecesInOrder) {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += static_cast<char>('a' + i % 26);
    }
    Write(dir_ / "ARTIFCT.BMP", content);
    Write(root_ / "secret.txt", "outside");
    fs::create_symlink(root_ / "secret.txt", dir_ / "aboutshu.bmp");

    const std::optional<OpenFile> file = Open("artifct.bmp", dir_);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), content.size());
    EXPECT_FALSE(Open("aboutshu.bmp", dir_));
    EXPECT_FALSE(Open("absent.bmp", dir_));
    EXPECT_FALSE(Open("../work/artifct.bmp", dir_));

    struct Case {
        const char* what;
        std::uint64_t offset;
        std::vector<std::size_t> sizes;
    };
    std::vector<std::size_t> bytes(3000, 1);
    const Case cases[] = {
        {"the whole file in one piece", 0, {content.size()}},
        {"uneven pieces from the middle", 7, {1, 0, 13, 400, 0, 2}},
        {"empty pieces only", 4999, {0, 0}},
        {"up to the last byte", 4990, {6, 4}},
        {"a byte a piece, more than a call takes", 100, bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> buffers;
        for (const std::size_t size : c.sizes) {
            buffers.emplace_back(size, '?');
        }
        std::vector<std::span<char>> pieces(buffers.begin(), buffers.end());
        ASSERT_TRUE(file->ReadAt(c.offset, pieces));
        std::string got;
        for (const std::string& b : buffers) {
            got += b;
        }
        EXPECT_EQ(got, content.substr(static_cast<std::size_t>(c.offset), got.size()));
    }
}

// Pieces the file cannot fill are an error, also when the file has shrunk
// since it was opened: what was opened at one size is never taken as whole
// at another.
TEST_F(RuntimeFilesTest, OpenFileRefusesPiecesPastItsEnd) {
    Write(dir_ / "aboutshu.bmp", "0123456789");
    const std::optional<OpenFile> file = Open("aboutshu.bmp", dir_);
    ASSERT_TRUE(file);
    std::string one(4, '?');
    std::string two(4, '?');
    const std::vector<std::span<char>> pieces{std::span<char>(one), std::span<char>(two)};
    EXPECT_TRUE(file->ReadAt(2, pieces));
    EXPECT_EQ(one + two, "23456789");
    EXPECT_FALSE(file->ReadAt(3, pieces));
    EXPECT_FALSE(file->ReadAt(1000, pieces));

    fs::resize_file(dir_ / "aboutshu.bmp", 6);
    EXPECT_EQ(file->Size(), 10u);
    EXPECT_FALSE(file->ReadAt(0, pieces));
    EXPECT_TRUE(file->ReadAt(0, std::span(pieces).first(1)));
}

// A folder that may be passed through but not listed: the exact name is
// still found; a name of another case cannot be, as nothing can be listed.
TEST_F(RuntimeFilesTest, FolderThatCannotBeListedStillGivesExactNames) {
    Write(dir_ / "siren.wav", "siren");
    fs::permissions(dir_ / "siren.wav",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // 0: as expected; 1: the exact name was not read; 2: another case was.
    const int result = AsNobody([&] {
        if (Read("siren.wav", kMaxFileBytes, dir_) != "siren") {
            return 1;
        }
        return Read("SIREN.WAV", kMaxFileBytes, dir_) ? 2 : 0;
    });
    if (result < 0) {
        GTEST_SKIP() << "cannot give up root here";
    }
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace shucks::files
