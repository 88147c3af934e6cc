/*
 * Validates glob patterns once and matches whole texts against them. compile only checks that each
 * escape has a following character and each "[" has a closing "]", then keeps the text. matches
 * walks pattern and text together, hands bracket classes to matchClass, and remembers the last "*"
 * so it can retry when a later character fails.
 */
#include "glob.hpp"

#include <vector>

namespace toolkit {
namespace {

// Matches one character against the class starting after "[" at `p`;
// returns the index after "]".
std::size_t matchClass(std::string_view pattern, std::size_t p, char c, bool& matched) {
  bool negate = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negate = true;
    ++p;
  }
  bool found = false;
  bool first = true;
  // A "]" directly after "[" or "[!" counts as a member of the class, which is why compile looks
  // for the closing bracket from i + 2.
  while (p < pattern.size() && (pattern[p] != ']' || first)) {
    first = false;
    char lo = pattern[p];
    if (lo == '\\' && p + 1 < pattern.size()) lo = pattern[++p];
    char hi = lo;
    // A "-" followed by "]" is taken literally, as in "[a-]".
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      hi = pattern[p + 2];
      p += 2;
    }
    if (c >= lo && c <= hi) found = true;
    ++p;
  }
  matched = found != negate;
  // The extra step skips the closing "]".
  return p + 1;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (i + 1 == pattern.size()) return Error{"dangling escape in pattern"};
      ++i;
    } else if (pattern[i] == '[') {
      auto close = pattern.find(']', i + 2);
      if (close == std::string_view::npos) return Error{"unclosed character class in pattern"};
      i = close;
    }
  }
  return GlobPattern(std::string(pattern));
}

bool GlobPattern::matches(std::string_view text) const {
  const std::string_view p = pattern_;
  // Iterative matching with one backtracking point for the last "*".
  std::size_t pi = 0;
  std::size_t ti = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (ti < text.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starT = ti;
      continue;
    }
    if (pi < p.size()) {
      bool ok = false;
      std::size_t next = pi + 1;
      if (p[pi] == '?') {
        ok = true;
      } else if (p[pi] == '[') {
        next = matchClass(p, pi + 1, text[ti], ok);
      } else if (p[pi] == '\\' && pi + 1 < p.size()) {
        ok = p[pi + 1] == text[ti];
        next = pi + 2;
      } else {
        ok = p[pi] == text[ti];
      }
      if (ok) {
        pi = next;
        ++ti;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // Backtrack by letting the last star swallow one more character. For "*b" against "ab", "b"
    // first fails on "a"; then the star takes "a" and "b" matches.
    pi = starP + 1;
    ti = ++starT;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace toolkit
