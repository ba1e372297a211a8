// SPDX-License-Identifier: MIT
// Output to a file descriptor that remembers why it was lost, so that the
// lab's messages can give the system's reason (a full disk, a closed file)
// whichever write or close met it first.
#pragma once

#include <array>
#include <streambuf>

namespace shucks::lab {

class FdOutput : public std::streambuf {
  public:
    // `owned`: the descriptor is closed with the buffer (Close() does it
    // checked; the destructor, unchecked, when Close() was not called).
    FdOutput(int fd, bool owned);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    // The errno of the first write or close that failed; 0 while none has.
    // After a failure every later write fails at once.
    int Error() const { return error_; }

    // Writes what is buffered and closes an owned descriptor. False, with
    // Error() set, when either failed: the close is the last chance for a
    // file system to say that the data did not reach the disk.
    bool Close();

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

  private:
    bool Drain();
    bool WriteAll(const char* data, std::size_t size);

    int fd_;
    bool owned_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

}  // namespace shucks::lab
