// SPDX-License-Identifier: MIT
#include "runtime_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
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
    int release() { return std::exchange(fd_, -1); }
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

// The folder every lookup works in.
struct Folder {
    Fd fd;
};

std::optional<Folder> OpenFolder(const fs::path& dir) {
    Folder folder;
    // A handle to the folder only: files can be opened in a folder whose
    // entries may not be listed.
    folder.fd = Fd(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.fd) {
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

// The folder's own path as the kernel holds it for the open descriptor:
// absolute, with no links, "." or "..". Split into its names; nothing when
// it cannot be told (no /proc, or a folder removed meanwhile).
std::optional<std::vector<std::string>> FolderNames(const Folder& folder) {
    const std::string self = "/proc/self/fd/" + std::to_string(folder.fd.get());
    std::string path(4096, '\0');
    const ssize_t n = ::readlink(self.c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') {
        return std::nullopt;
    }
    path.resize(static_cast<std::size_t>(n));
    if (path.ends_with(" (deleted)")) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t from = 1; from < path.size();) {
        const std::size_t to = std::min(path.find('/', from), path.size());
        names.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    return names;
}

// The entry of `folder` that a link's target names, or nothing when the
// target may lie anywhere else.
//
// Decided from the target's text and the folder's own entries alone:
// nothing outside the folder is looked up, so a link onto a file system
// whose lookups hang (a dead network share) costs no time. The walk keeps
// to ground it knows: the folder's own path (whose names are directories,
// not links, so ".." there is plain text) and the folder's subfolders, each
// checked to be a real directory, not a link, before a ".." climbs out of
// it. Any step onto other ground refuses the link, even one that the kernel
// would bring back into the folder by way of some other link. The entry is
// then opened relative to `folder`, so a target that changes meanwhile can
// at worst name another entry of the same folder.
std::optional<std::string> EntryNamedBy(const Folder& folder, const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) {
        return IsBareName(target) ? std::optional(target) : std::nullopt;
    }
    std::string entry = target.substr(slash + 1);
    if (!IsBareName(entry)) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> folderNames;
    // Where the walk stands: `below` the folder (names of its subfolders,
    // the first `checked` of them known to be real directories), or, when
    // `above`, at the first `depth` names of the folder's own path.
    bool above = target[0] == '/';
    std::size_t depth = 0;
    std::vector<std::string> below;
    std::size_t checked = 0;
    if (above) {
        if (!(folderNames = FolderNames(folder))) {
            return std::nullopt;
        }
        above = !folderNames->empty();
    }
    for (std::size_t from = 0; from < slash;) {
        const std::size_t to = std::min(target.find('/', from), slash);
        const std::string_view name(target.data() + from, to - from);
        from = to + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        if (above) {
            if (name == "..") {
                depth -= depth > 0 ? 1 : 0;  // "/.." is "/"
            } else if (depth < folderNames->size() && name == (*folderNames)[depth]) {
                ++depth;
                above = depth < folderNames->size();  // back at the folder itself
            } else {
                return std::nullopt;  // somewhere else entirely
            }
            continue;
        }
        if (name != "..") {
            below.emplace_back(name);
            continue;
        }
        if (below.empty()) {
            // Out of the folder, onto its own path.
            if (!folderNames && !(folderNames = FolderNames(folder))) {
                return std::nullopt;
            }
            if (folderNames->empty()) {
                continue;  // the folder is "/", and "/.." is "/"
            }
            above = true;
            depth = folderNames->size() - 1;
            continue;
        }
        // ".." out of a subfolder means its parent only when the subfolder
        // and all above it are real directories, not links. Each is looked
        // at without following it, its parents already known to be real, so
        // this never leaves the folder.
        for (; checked < below.size(); ++checked) {
            std::string path;
            for (std::size_t i = 0; i <= checked; ++i) {
                path += (i == 0 ? "" : "/") + below[i];
            }
            struct stat st {};
            if (::fstatat(folder.fd.get(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode)) {
                return std::nullopt;
            }
        }
        below.pop_back();
        checked = below.size();
    }
    if (above || !below.empty()) {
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

// The first `maxBytes` of the open file. With `whole`, a file larger than
// that gives nothing and sets `tooLarge`.
std::optional<FileStart> ReadUpTo(const Fd& fd, std::size_t maxBytes, bool whole,
                                  bool& tooLarge) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0) {
        return std::nullopt;
    }
    if (whole && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        tooLarge = true;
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
            return {};  // an I/O error is an unreadable file, not a short one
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

Fd FindOpen(std::string_view name, const fs::path& dir) {
    if (!IsBareName(name)) {
        return Fd();
    }
    const auto folder = OpenFolder(dir);
    if (!folder) {
        return Fd();
    }
    if (Fd fd = OpenEntry(*folder, std::string(name))) {
        return fd;
    }
    // A link out, a directory or a pipe under the exact name must not hide a
    // real file whose name differs only in case.
    for (const std::string& variant : CaseVariants(*folder, name)) {
        if (Fd fd = OpenEntry(*folder, variant)) {
            return fd;
        }
    }
    return Fd();
}

std::optional<FileStart> Find(std::string_view name, std::size_t maxBytes, const fs::path& dir,
                              bool whole, bool& tooLarge) {
    if (const Fd fd = FindOpen(name, dir)) {
        return ReadUpTo(fd, maxBytes, whole, tooLarge);
    }
    return {};
}

}  // namespace

std::optional<std::string> Read(std::string_view name, std::size_t maxBytes, const fs::path& dir) {
    return ReadContent(name, maxBytes, dir).bytes;
}

Content ReadContent(std::string_view name, std::size_t maxBytes, const fs::path& dir) {
    Content content;
    if (std::optional<FileStart> start = Find(name, maxBytes, dir, true, content.tooLarge)) {
        content.bytes = std::move(start->bytes);
    }
    return content;
}

std::optional<FileStart> ReadStart(std::string_view name, std::size_t maxBytes,
                                   const fs::path& dir) {
    bool tooLarge = false;
    return Find(name, maxBytes, dir, false, tooLarge);
}
std::optional<OpenFile> Open(std::string_view name, const fs::path& dir) {
    Fd fd = FindOpen(name, dir);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_size < 0) {
        return std::nullopt;
    }
    return OpenFile(fd.release(), static_cast<std::uint64_t>(st.st_size));
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(size_, other.size_);
    return *this;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool OpenFile::ReadAt(std::uint64_t offset, std::span<const std::span<char>> pieces) const {
    // As many pieces a call as the kernel takes, so that a picture of a few
    // hundred rows is read in one.
    constexpr std::size_t kMostPieces = IOV_MAX;
    std::vector<iovec> batch;
    batch.reserve(std::min(pieces.size(), kMostPieces));
    std::size_t next = 0;  // the first piece not yet full
    std::size_t done = 0;  // how much of it is
    while (true) {
        while (next < pieces.size() && done == pieces[next].size()) {
            ++next;
            done = 0;
        }
        if (next == pieces.size()) {
            return true;
        }
        batch.clear();
        for (std::size_t i = next; i < pieces.size() && batch.size() < kMostPieces; ++i) {
            const std::size_t skip = i == next ? done : 0;
            batch.push_back({pieces[i].data() + skip, pieces[i].size() - skip});
        }
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            return false;
        }
        const ssize_t n =
            ::preadv(fd_, batch.data(), static_cast<int>(batch.size()), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // an error, or the end of the file before the pieces are full
        }
        offset += static_cast<std::uint64_t>(n);
        for (auto left = static_cast<std::size_t>(n); left > 0;) {
            const std::size_t room = pieces[next].size() - done;
            if (left < room) {
                done += left;
                left = 0;
            } else {
                left -= room;
                ++next;
                done = 0;
            }
        }
    }
}


}  // namespace shucks::files
