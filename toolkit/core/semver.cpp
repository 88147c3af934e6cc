/*
 * Parses, prints and orders semantic versions. parse peels off build metadata after the first "+",
 * then a pre-release after the first "-" of what remains, and then requires exactly three numeric
 * parts. The helpers in the anonymous namespace validate each piece. Ordering compares major,
 * minor and patch numerically, then the pre-release strings, and never the build metadata, so
 * "1.0.0+a" equals "1.0.0+b".
 */
#include "semver.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace toolkit {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifierChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto pos = s.find(sep, start);
    // Empty pieces are kept: "" gives one empty part and "a..b" gives three.
    parts.push_back(s.substr(start, pos == std::string_view::npos ? pos : pos - start));
    if (pos == std::string_view::npos) return parts;
    start = pos + 1;
  }
}

Result<std::uint64_t> parseNumber(std::string_view s, const char* what) {
  if (!isDigits(s)) return Error{std::string("invalid ") + what + " version number"};
  // "0" is allowed, but "01" is refused.
  if (s.size() > 1 && s.front() == '0') return Error{std::string("leading zero in ") + what};
  std::uint64_t n = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars reports values above the uint64 maximum as out of range.
  if (ec != std::errc{} || ptr != s.data() + s.size()) {
    return Error{std::string(what) + " version number out of range"};
  }
  return n;
}

Result<void> checkIdentifiers(std::string_view s, bool numericNoLeadingZero, const char* what) {
  for (auto id : split(s, '.')) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), isIdentifierChar)) {
      return Error{std::string("invalid ") + what + " identifier"};
    }
    // Only pre-release numeric identifiers are held to this; build metadata may keep something
    // like "007".
    if (numericNoLeadingZero && isDigits(id) && id.size() > 1 && id.front() == '0') {
      return Error{std::string("leading zero in ") + what + " identifier"};
    }
  }
  return {};
}

// Pre-release precedence: identifiers compared left to right, numeric ones
// numerically and below alphanumeric ones, a shorter list sorts first.
std::strong_ordering comparePreRelease(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    // An empty pre-release marks a release, which sorts after any pre-release: 1.0.0-rc is below
    // 1.0.0.
    return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  auto pa = split(a, '.');
  auto pb = split(b, '.');
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    bool na = isDigits(pa[i]);
    bool nb = isDigits(pb[i]);
    if (na && nb) {
      // Without leading zeros, a longer digit string is the larger number. So "2" is below "10" by
      // length, and equal lengths compare as text, without converting numbers that might not fit.
      if (pa[i].size() != pb[i].size()) return pa[i].size() <=> pb[i].size();
      if (auto c = pa[i].compare(pb[i]); c != 0) return c <=> 0;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pa[i].compare(pb[i]); c != 0) {
      return c <=> 0;
    }
  }
  // All shared identifiers are equal, so the longer list wins: "alpha" is below "alpha.1".
  return pa.size() <=> pb.size();
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The metadata is split off first, so in "1.0.0+a-b" the "-" stays inside the metadata "a-b".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.buildMetadata = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (auto ok = checkIdentifiers(v.buildMetadata, false, "build metadata"); !ok)
      return ok.error();
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    // "1.0.0-" leaves an empty pre-release, which checkIdentifiers rejects as an empty identifier.
    v.preRelease = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (auto ok = checkIdentifiers(v.preRelease, true, "pre-release"); !ok) return ok.error();
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return Error{"expected a version of the form major.minor.patch"};
  auto major = parseNumber(parts[0], "major");
  if (!major) return major.error();
  auto minor = parseNumber(parts[1], "minor");
  if (!minor) return minor.error();
  auto patch = parseNumber(parts[2], "patch");
  if (!patch) return patch.error();
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::toString() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!preRelease.empty()) s += "-" + preRelease;
  if (!buildMetadata.empty()) s += "+" + buildMetadata;
  return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  return comparePreRelease(a.preRelease, b.preRelease);
}

}  // namespace toolkit
