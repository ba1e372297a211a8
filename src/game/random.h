// SPDX-License-Identifier: MIT
// The program's sources of chance and time: a seedable generator of uniform
// numbers in [0, 1), shared by the shuffle and the victory window, and the
// clock of seconds since midnight that seeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace shucks {

class UniformSource {
  public:
    virtual ~UniformSource() = default;
    virtual void Seed(std::uint32_t seed) = 0;
    // A fresh number in [0, 1).
    virtual double Next() = 0;
};

// The default generator: SplitMix64, with the top 53 bits of each output
// scaled to [0, 1). Fully specified here, so a seed gives the same numbers
// with every compiler and standard library.
class SplitMixSource final : public UniformSource {
  public:
    explicit SplitMixSource(std::uint32_t seed = 0) { Seed(seed); }
    void Seed(std::uint32_t seed) override { state_ = seed; }
    double Next() override;

  private:
    std::uint64_t state_ = 0;
};

// Hands out a fixed list of numbers, then repeats the last one (0 when empty).
// Seeding does nothing: the numbers are the script.
class ScriptedSource final : public UniformSource {
  public:
    ScriptedSource() = default;
    explicit ScriptedSource(std::vector<double> values) : values_(std::move(values)) {}
    void Seed(std::uint32_t) override {}
    double Next() override;
    void Append(const std::vector<double>& values);
    std::size_t Used() const { return next_; }

  private:
    std::vector<double> values_;
    std::size_t next_ = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with their fraction.
    virtual double SecondsSinceMidnight() = 0;
};

// Local time of day from the system clock.
class SystemClock final : public Clock {
  public:
    double SecondsSinceMidnight() override;
};

// A clock that reads whatever the test set.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(double seconds = 0.0) : seconds_(seconds) {}
    void Set(double seconds) { seconds_ = seconds; }
    double SecondsSinceMidnight() override { return seconds_; }

  private:
    double seconds_;
};

}  // namespace shucks
