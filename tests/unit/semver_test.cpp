/*
 * Checks SemVer::parse and its ordering: each neighbouring pair of an ascending list must compare
 * less, build metadata must not change equality, and each malformed string must fail to parse.
 */
#include "toolkit/core/semver.hpp"

#include <gtest/gtest.h>

namespace {

using toolkit::SemVer;

// Parses the text and records a failure when it does not parse, returning a default SemVer so the
// comparison can still run.
SemVer v(const char* text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : SemVer{};
}

TEST(SemVer, OrdersByPrecedence) {
  const char* ascending[] = {"0.0.9",        "0.1.0-alpha",   "0.1.0-alpha.1", "0.1.0-alpha.beta",
                             "0.1.0-beta.2", "0.1.0-beta.11", "0.1.0-rc.1",    "0.1.0",
                             "0.1.1",        "0.2.0",         "1.0.0",         "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(v("0.1.0+build.5"), v("0.1.0"));
}

TEST(SemVer, RejectsMalformedText) {
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01",
                          "1.2.3+", "1.2.3-a..b", " 1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::parse(bad)) << '"' << bad << '"';
  }
}

}  // namespace
