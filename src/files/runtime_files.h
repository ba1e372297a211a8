// The files the program reads at run time (wave files, the help text, the two
// bitmaps) are looked up by bare name in the working directory, and nowhere else.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shucks::files {

// Larger files are not read at all; no run-time file of ours comes near this.
inline constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

// The regular file `name` in `dir` (default: the working directory): the
// exact name when such a file exists, otherwise the first file, in byte order
// of names, that matches it when ASCII case is ignored (files copied from
// case-blind systems often change case). A name with a directory part, "."
// or "..", an entry that resolves to a place outside `dir`, and an entry that
// is no regular file (a directory, a pipe) are not found.
std::optional<std::filesystem::path> Find(std::string_view name,
                                          const std::filesystem::path& dir = {});

// The whole content of the regular file Find() names, or nothing when it is
// missing, not a regular file, unreadable or larger than maxBytes.
std::optional<std::string> Read(std::string_view name, std::size_t maxBytes = kMaxFileBytes,
                                const std::filesystem::path& dir = {});

}  // namespace shucks::files
