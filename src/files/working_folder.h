// SPDX-License-Identifier: MIT
// Whether a folder looks like the game's own: started from a shell in some
// other folder, the game plays without its sounds and pictures, and says so.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace shucks::files {

// True when `dir` (default: the working directory) has an entry named like
// one of `names`, ASCII case ignored as the lookup of a run-time file ignores
// it. Only the folder's list of names is read: no entry is opened or
// followed, so a link onto a hung file system cannot hold the start-up. A
// folder that cannot be listed counts as holding none.
bool HoldsAnyOf(std::initializer_list<std::string_view> names,
                const std::filesystem::path& dir = {});

}  // namespace shucks::files
