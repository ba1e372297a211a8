// SPDX-License-Identifier: MIT
#include "working_folder.h"

#include <dirent.h>
#include <strings.h>

namespace shucks::files {

// Scans the folder's entry names one by one and stops at the first match, closing the directory
// stream on either outcome.
bool HoldsAnyOf(std::initializer_list<std::string_view> names, const std::filesystem::path& dir) {
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            break;
        }
        const std::string_view have(entry->d_name);
        for (const std::string_view name : names) {
            // Sizes are compared first, since the bounded comparison alone would let "siren.wav"
            // match an entry "siren.wav.bak".
            if (have.size() == name.size() &&
                ::strncasecmp(have.data(), name.data(), name.size()) == 0) {
                found = true;
                break;
            }
        }
    }
    ::closedir(folder);
    return found;
}

}  // namespace shucks::files
