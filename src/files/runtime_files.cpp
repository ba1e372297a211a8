// SPDX-License-Identifier: MIT
#include "runtime_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace shucks::files {

namespace fs = std::filesystem;

namespace {

// One open descriptor, closed when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

bool IsBareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// The folder every lookup works in, and who it is (to recognise it again
// when a link names it by another path).
struct Folder {
    Fd fd;
    struct stat st {};
};

std::optional<Folder> OpenFolder(const fs::path& dir) {
    Folder folder;
    // A handle to the folder only: files can be opened in a folder whose
    // entries may not be listed.
    folder.fd = Fd(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.fd || ::fstat(folder.fd.get(), &folder.st) != 0) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> LinkTarget(int dirFd, const std::string& entry) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t n = ::readlinkat(dirFd, entry.c_str(), target.data(), target.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        if (target.size() >= 65536) {
            return std::nullopt;
        }
        target.resize(target.size() * 2);
    }
}

// The entry of `folder` that a link's target names, or nothing when the
// target lies anywhere else. Only the folder part of the target is looked
// at here, and only to compare it with `folder` itself: the entry is then
// opened relative to `folder`, so a target that changes meanwhile can at
// worst name another entry of the same folder.
std::optional<std::string> EntryNamedBy(const Folder& folder, const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) {
        return IsBareName(target) ? std::optional(target) : std::nullopt;
    }
    std::string entry = target.substr(slash + 1);
    if (!IsBareName(entry)) {
        return std::nullopt;
    }
    const std::string parent = slash == 0 ? std::string("/") : target.substr(0, slash);
    // A relative parent is taken from the link's own folder, as the kernel
    // does. Only looked at, never opened: nothing outside is even opened.
    struct stat st {};
    if (::fstatat(folder.fd.get(), parent.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != folder.st.st_dev || st.st_ino != folder.st.st_ino) {
        return std::nullopt;
    }
    return entry;
}

// The regular file `name` of `folder`, opened, with links of the folder
// followed by hand.
Fd OpenEntry(const Folder& folder, std::string name) {
    const int dirFd = folder.fd.get();
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Fd();
        }
        if (S_ISLNK(st.st_mode)) {
            const auto target = LinkTarget(dirFd, name);
            auto entry = target ? EntryNamedBy(folder, *target) : std::nullopt;
            if (!entry) {
                return Fd();
            }
            name = std::move(*entry);
            continue;
        }
        // Opening a device can do things of its own; the descriptor is still
        // checked below, as the entry may be swapped after this look.
        if (!S_ISREG(st.st_mode)) {
            return Fd();
        }
        Fd fd(::openat(dirFd, name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            if (errno == ELOOP) {
                continue;  // became a link since the look: look again
            }
            return Fd();
        }
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return Fd();
        }
        return fd;
    }
    return Fd();
}

// Entries other than `name` itself that match it when case is ignored, in
// byte order.
std::vector<std::string> CaseVariants(const Folder& folder, std::string_view name) {
    std::vector<std::string> matches;
    // A descriptor of its own: the directory stream takes it over.
    const int listFd = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return matches;
    }
    DIR* list = ::fdopendir(listFd);
    if (list == nullptr) {
        ::close(listFd);
        return matches;
    }
    while (const dirent* e = ::readdir(list)) {
        const std::string_view candidate(e->d_name);
        if (candidate != name && EqualIgnoringCase(candidate, name)) {
            matches.emplace_back(candidate);
        }
    }
    ::closedir(list);
    std::sort(matches.begin(), matches.end());
    return matches;
}

// The first `maxBytes` of the open file; with `whole`, nothing when the file
// is larger than that.
std::optional<FileStart> ReadUpTo(const Fd& fd, std::size_t maxBytes, bool whole) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0 ||
        (whole && static_cast<std::uintmax_t>(st.st_size) > maxBytes)) {
        return std::nullopt;
    }
    FileStart start;
    start.size = static_cast<std::uint64_t>(st.st_size);
    std::string& data = start.bytes;
    data.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(
        static_cast<std::uintmax_t>(st.st_size), maxBytes)));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;  // an I/O error is an unreadable file, not a short one
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read is taken as it was read.
    data.resize(got);
    return start;
}

std::optional<FileStart> Find(std::string_view name, std::size_t maxBytes, const fs::path& dir,
                              bool whole) {
    if (!IsBareName(name)) {
        return std::nullopt;
    }
    const auto folder = OpenFolder(dir);
    if (!folder) {
        return std::nullopt;
    }
    if (const Fd fd = OpenEntry(*folder, std::string(name))) {
        return ReadUpTo(fd, maxBytes, whole);
    }
    // A link out, a directory or a pipe under the exact name must not hide a
    // real file whose name differs only in case.
    for (const std::string& variant : CaseVariants(*folder, name)) {
        if (const Fd fd = OpenEntry(*folder, variant)) {
            return ReadUpTo(fd, maxBytes, whole);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Read(std::string_view name, std::size_t maxBytes, const fs::path& dir) {
    std::optional<FileStart> start = Find(name, maxBytes, dir, true);
    if (!start) {
        return std::nullopt;
    }
    return std::move(start->bytes);
}

std::optional<FileStart> ReadStart(std::string_view name, std::size_t maxBytes,
                                   const fs::path& dir) {
    return Find(name, maxBytes, dir, false);
}

}  // namespace shucks::files
