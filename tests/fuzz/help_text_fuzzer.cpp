// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the help text builder, as if they were the help file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "windows/help_text.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "help text: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        Require(shucks::windows::BuildHelpText({}).empty(), "an empty file gives text");
        return 0;
    }
    // The first byte picks a line limit, small ones included, so that the cut
    // is reached by short inputs too.
    const std::size_t limit = data[0] < 200 ? data[0] : shucks::windows::kMaxHelpLines;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string text = shucks::windows::BuildHelpText(bytes, limit);
    Require(shucks::windows::IsValidUtf8(text), "the text is not valid UTF-8");
    // A byte order mark alone (UTF-8 or UTF-16) is the only file with no text.
    Require(!text.empty() || bytes.empty() || bytes == "\xEF\xBB\xBF" || bytes == "\xFF\xFE" ||
                bytes == "\xFE\xFF",
            "the text vanished");
    if (!text.empty()) {
        Require(text.ends_with("\r\n\r\n"), "the last line is not followed by an empty line");
    }
    // Each line of the file costs at most a few bytes of text per byte, plus
    // its two line ends, plus the note at the cut.
    Require(text.size() <= 3 * bytes.size() + 4 * (bytes.size() + 1) +
                               shucks::windows::kHelpCutNote.size() + 4,
            "the text is far longer than the file");

    const std::string decoded = shucks::windows::Windows1252ToUtf8(bytes);
    Require(shucks::windows::IsValidUtf8(decoded), "Windows-1252 decoding gave invalid UTF-8");
    if (shucks::windows::IsValidUtf8(bytes) && limit >= bytes.size() + 1) {
        // Valid UTF-8 is kept as it is: no replacement character appears
        // that the file did not hold.
        const std::string_view fffd = "\xEF\xBF\xBD";
        Require(text.find(fffd) == std::string::npos || bytes.find(fffd) != std::string::npos,
                "valid UTF-8 was decoded as something else");
    }
    return 0;
}
