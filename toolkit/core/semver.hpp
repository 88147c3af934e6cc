// Semantic versions (major.minor.patch[-pre][+build]) with the usual ordering:
// build metadata is ignored, a pre-release sorts before its release.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace toolkit {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;
  std::string buildMetadata;

  static Result<SemVer> parse(std::string_view text);

  [[nodiscard]] bool isPreRelease() const { return !preRelease.empty(); }
  [[nodiscard]] std::string toString() const;

  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return std::is_eq(a <=> b); }
};

}  // namespace toolkit
