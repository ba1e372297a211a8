#include "runtime_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace shucks::files {

namespace fs = std::filesystem;

namespace {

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

// A symbolic link may lie in the directory and point elsewhere; such a file
// is not the directory's own. Directories, pipes and devices that carry the
// name are not files to read either, and must not hide a real file whose
// name differs only in case.
bool IsOwnFile(const fs::path& entry, const fs::path& dir) {
    std::error_code ec;
    const fs::path real = fs::canonical(entry, ec);
    if (ec) {
        return false;
    }
    const fs::path realDir = fs::canonical(dir, ec);
    if (ec || real.parent_path() != realDir) {
        return false;
    }
    return fs::is_regular_file(fs::status(real, ec)) && !ec;
}

}  // namespace

std::optional<fs::path> Find(std::string_view name, const fs::path& dir) {
    if (!IsBareName(name)) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path base = dir.empty() ? fs::current_path(ec) : dir;
    if (ec) {
        return std::nullopt;
    }
    const fs::path exact = base / fs::path(std::string(name));
    if (IsOwnFile(exact, base)) {
        return exact;
    }
    std::vector<std::string> matches;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (EqualIgnoringCase(candidate, name)) {
            matches.push_back(candidate);
        }
    }
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches) {
        if (IsOwnFile(base / m, base)) {
            return base / m;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Read(std::string_view name, std::size_t maxBytes, const fs::path& dir) {
    const auto path = Find(name, dir);
    if (!path) {
        return std::nullopt;
    }
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= maxBytes) {
        std::string data;
        data.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        bool failed = false;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                failed = true;  // an I/O error is an unreadable file, not a short one
                break;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        if (!failed) {
            // A file that shrank while being read is taken as it was read.
            data.resize(got);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

}  // namespace shucks::files
