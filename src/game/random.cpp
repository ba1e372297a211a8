// SPDX-License-Identifier: MIT
#include "random.h"

#include <chrono>
#include <ctime>

namespace shucks {

double SplitMixSource::Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // 53 random bits make every double in [0, 1) a multiple of 2^-53.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double ScriptedSource::Next() {
    if (values_.empty()) {
        return 0.0;
    }
    const std::size_t i = next_ < values_.size() ? next_ : values_.size() - 1;
    if (next_ < values_.size()) {
        ++next_;
    }
    return values_[i];
}

void ScriptedSource::Append(const std::vector<double>& values) {
    values_.insert(values_.end(), values.begin(), values.end());
}

double SystemClock::SecondsSinceMidnight() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t whole = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&whole, &local);
    // to_time_t truncates or rounds depending on the library; take the
    // fraction against the whole second it actually returned.
    const double fraction = duration<double>(now - system_clock::from_time_t(whole)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace shucks
