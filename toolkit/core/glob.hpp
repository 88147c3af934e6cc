// Glob patterns: "*" matches any run of characters (also "/"), "?" any one
// character, "[abc]" / "[a-z]" / "[!abc]" one character of (or not of) a set,
// "\x" the character x itself. The whole text must match.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace toolkit {

class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view pattern);
  [[nodiscard]] bool matches(std::string_view text) const;
  [[nodiscard]] const std::string& text() const { return pattern_; }

 private:
  explicit GlobPattern(std::string pattern) : pattern_(std::move(pattern)) {}
  std::string pattern_;
};

}  // namespace toolkit
