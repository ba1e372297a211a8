// SPDX-License-Identifier: MIT
#include "lab/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shucks::lab {

FdOutput::FdOutput(int fd, bool owned) : fd_(fd), owned_(owned) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutput::~FdOutput() {
    // Left without Close() (a command cut short by an error): what was
    // written so far still goes out, as far as it can.
    Drain();
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

bool FdOutput::WriteAll(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing and names no error cannot go on either.
            error_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return error_ == 0;
}

bool FdOutput::Drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = WriteAll(pbase(), pending);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
    if (error_ != 0 || !Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdOutput::xsputn(const char* data, std::streamsize size) {
    if (error_ != 0) {
        return 0;
    }
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    if (!Drain() || !WriteAll(data, static_cast<std::size_t>(size))) {
        return 0;
    }
    return size;
}

int FdOutput::sync() {
    return Drain() ? 0 : -1;
}

bool FdOutput::Close() {
    bool ok = error_ == 0 && Drain();
    if (owned_ && fd_ >= 0) {
        // The descriptor is gone after close() whatever it says, so it is
        // never closed twice.
        if (::close(fd_) != 0 && error_ == 0) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
    }
    return ok && error_ == 0;
}

}  // namespace shucks::lab
