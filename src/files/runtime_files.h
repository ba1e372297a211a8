// SPDX-License-Identifier: MIT
// The files the program reads at run time (wave files, the help text, the two
// bitmaps) are looked up by bare name in the working directory, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shucks::files {

// Larger files are not read at all; no run-time file of ours comes near this.
inline constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

// Links followed from one name before the lookup gives up, as the kernel does.
inline constexpr int kMaxLinkHops = 40;

// The whole content of the regular file `name` in `dir` (default: the
// working directory), or nothing.
//
// The exact name is tried first, then every entry that matches it when ASCII
// case is ignored, in byte order of names (files copied from case-blind
// systems often change case). A name with a directory part, "." or ".." is
// never found.
//
// The folder is opened once and every entry is opened relative to it, one
// name at a time and never through a link: a symbolic link is followed only
// when its target is an entry of that same folder, and that entry is then
// opened the same way. Whether it is, is told from the link's text and the
// folder's own entries, without looking anything up outside the folder: a
// link onto a share that hangs costs no time. A target that reaches the
// folder only by way of some other link is refused. So nothing outside the folder is read, even when links
// are swapped while the lookup runs. What is read is checked on the open
// file: a directory, pipe or device is not read (and a pipe never makes the
// lookup wait), nor an unreadable file or one larger than maxBytes.
std::optional<std::string> Read(std::string_view name, std::size_t maxBytes = kMaxFileBytes,
                                const std::filesystem::path& dir = {});

// What Read gives, and when it gives nothing because the file found is
// larger than maxBytes, says so: a player told that a file is missing would
// look for the wrong fault.
struct Content {
    std::optional<std::string> bytes;
    bool tooLarge = false;
};
Content ReadContent(std::string_view name, std::size_t maxBytes = kMaxFileBytes,
                    const std::filesystem::path& dir = {});

// The first `maxBytes` of the file (all of it when it is shorter) and its
// whole size, found and checked as Read does, whatever the file's size: for
// readers that use only the start of a long file.
struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
};
std::optional<FileStart> ReadStart(std::string_view name, std::size_t maxBytes,
                                   const std::filesystem::path& dir = {});

// A file found and checked as Read finds and checks it, left open, for a
// reader that takes its bytes in pieces straight into memory of its own (a
// picture's pixels into the picture) instead of through a copy of the whole.
class OpenFile {
  public:
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    // The size when it was opened.
    std::uint64_t Size() const { return size_; }
    // Fills the pieces, in turn, with the file's bytes from `offset` on;
    // false when the file ends before they are full (it may have shrunk
    // since it was opened) or cannot be read.
    bool ReadAt(std::uint64_t offset, std::span<const std::span<char>> pieces) const;

  private:
    friend std::optional<OpenFile> Open(std::string_view, const std::filesystem::path&);
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

std::optional<OpenFile> Open(std::string_view name, const std::filesystem::path& dir = {});

}  // namespace shucks::files
