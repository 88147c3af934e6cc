// The single-instance names and the second-launch message codec.
#include "toolkit/core/extensions/single_instance.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace si = toolkit::single_instance;

namespace {

// Copies the characters of the text into a byte vector, the form the codec takes and returns.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Wraps a text payload in a frame under any tag, so tests can build frames the decoder must
// refuse.
std::vector<std::uint8_t> frameOf(std::uint32_t tag, std::string_view payload) {
  return si::encodeFrame(tag, bytes(payload));
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// Each name is the identifier with its own suffix appended.
TEST(SingleInstanceNames, DerivedFromTheIdentifier) {
  const auto names = si::namesFor("com.larkmoor.app");
  EXPECT_EQ(names.lock, "com.larkmoor.app-sim");
  EXPECT_EQ(names.windowClass, "com.larkmoor.app-sic");
  EXPECT_EQ(names.windowTitle, "com.larkmoor.app-siw");
}

TEST(SecondLaunchMessage, PayloadAndFrameLayout) {
  // The directory and the arguments are joined with '|' and ended by one zero byte, and the empty
  // last argument leaves a trailing '|'; the length is 9 + 1 + 17 + 1 + 3 + 1 + 0 + 1 = 33.
  const auto payload = si::encodePayload("/home/ann", {"/usr/bin/larkmoor", "--x", ""});
  EXPECT_EQ(payload, bytes(std::string_view("/home/ann|/usr/bin/larkmoor|--x|\0", 33)));

  const auto frame = si::encodeFrame(si::kSecondLaunchTag, payload);
  ASSERT_EQ(frame.size(), 8 + payload.size());
  const std::vector<std::uint8_t> header(frame.begin(), frame.begin() + 8);
  // The eight-byte header holds the tag in its first four bytes and the payload length, 33, in the
  // next four, low byte first.
  EXPECT_EQ(header, (std::vector<std::uint8_t>{0x06, 0x06, 0, 0, 33, 0, 0, 0}));
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 8));
}

TEST(SecondLaunchMessage, RoundTrip) {
  struct Case {
    std::string cwd;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"/home/ann/projects", {"/usr/bin/larkmoor"}},
      {"/home/ann", {"/usr/bin/larkmoor", "--open", "file with spaces.txt"}},
      {"", {"./larkmoor", ""}},
      {"/tmp/Ünïcödé ✓", {"/opt/l/larkmoor", "日本語", "emoji 🐦"}},
      {"C:\\Users\\ann", {"C:\\Program Files\\Larkmoor\\larkmoor.exe"}},
  };
  // Each case goes through payload encoding, framing and frame decoding and must come back
  // unchanged, including spaces, non-ASCII text, backslash paths and empty strings.
  for (const auto& c : cases) {
    const auto decoded =
        si::decodeFrame(si::encodeFrame(si::kSecondLaunchTag, si::encodePayload(c.cwd, c.args)));
    ASSERT_TRUE(decoded.has_value()) << c.cwd;
    EXPECT_EQ(decoded->cwd, c.cwd);
    EXPECT_EQ(decoded->args, c.args) << c.cwd;
  }
}

TEST(SecondLaunchMessage, DecodesPayloads) {
  struct Case {
    std::string payload;
    std::string cwd;
    std::vector<std::string> args;
  };
  using namespace std::string_literals;
  // In the last case the cut-short sequence gives one replacement, while the three-byte encoded
  // surrogate gives one per byte.
  const std::vector<Case> cases = {
      // An argument holding "|" reads as two.
      {"/home|/bin/app|a|b\0"s, "/home", {"/bin/app", "a", "b"}},
      // Everything after the zero byte is ignored.
      {"/home|/bin/app\0|hidden\0"s, "/home", {"/bin/app"}},
      // Without a zero byte the whole payload is the text.
      {"/home|/bin/app"s, "/home", {"/bin/app"}},
      {"\0"s, "", {}},
      {""s, "", {}},
      {"|"s, "", {""}},
      // Invalid UTF-8 becomes U+FFFD, in the directory and in arguments.
      {"/h\xFFme|/bin/app|\xC3\0"s, "/h" + kReplacement + "me", {"/bin/app", kReplacement}},
      {"/d|\xE2\x82|\xED\xA0\x80x\0"s,
       "/d",
       {kReplacement, kReplacement + kReplacement + kReplacement + "x"}},
  };
  for (const auto& c : cases) {
    // decodePayload is called directly, without a frame, so these payloads need no header.
    const auto decoded = si::decodePayload(si::kSecondLaunchTag, bytes(c.payload));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->cwd, c.cwd) << testing::PrintToString(c.payload);
    EXPECT_EQ(decoded->args, c.args) << testing::PrintToString(c.payload);
  }
}

TEST(SecondLaunchMessage, IgnoresOtherTagsAndOversizedPayloads) {
  const std::string text = "/home|/bin/app";
  // Both decoders must refuse each of these tags, whether given the bare payload or a whole frame.
  for (std::uint32_t tag : {0u, 1u, 1541u, 1543u, 0x06060000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(si::decodePayload(tag, bytes(text)).has_value()) << tag;
    EXPECT_FALSE(si::decodeFrame(frameOf(tag, text)).has_value()) << tag;
  }

  // kMaxPayloadSize - 1 letters plus the zero byte make exactly kMaxPayloadSize bytes, which is
  // accepted; one byte more is refused below.
  std::string largest(si::kMaxPayloadSize - 1, 'a');
  largest.push_back('\0');
  EXPECT_TRUE(si::decodePayload(si::kSecondLaunchTag, bytes(largest)).has_value());
  EXPECT_TRUE(si::decodeFrame(frameOf(si::kSecondLaunchTag, largest)).has_value());

  const std::string oversized(si::kMaxPayloadSize + 1, 'a');
  EXPECT_FALSE(si::decodePayload(si::kSecondLaunchTag, bytes(oversized)).has_value());
  EXPECT_FALSE(si::decodeFrame(frameOf(si::kSecondLaunchTag, oversized)).has_value());
}

TEST(SecondLaunchMessage, RefusesMalformedFrames) {
  // The 6-byte payload gives a 14-byte frame, and each variant built below breaks one rule of it.
  auto good = frameOf(si::kSecondLaunchTag, std::string_view("/h|/a\0", 6));
  ASSERT_TRUE(si::decodeFrame(good).has_value());

  std::vector<std::vector<std::uint8_t>> bad;
  bad.emplace_back();                                // empty
  bad.emplace_back(good.begin(), good.begin() + 7);  // short header
  bad.emplace_back(good.begin(), good.end() - 1);    // truncated payload
  bad.push_back(good);
  bad.back().push_back('x');  // trailing bytes
  bad.push_back(good);
  // All four length bytes set to 0xFF claim far more payload than the frame holds.
  bad.back()[4] = 0xFF;  // length field too large
  bad.back()[5] = 0xFF;
  bad.back()[6] = 0xFF;
  bad.back()[7] = 0xFF;
  for (const auto& frame : bad) EXPECT_FALSE(si::decodeFrame(frame).has_value()) << frame.size();
}

TEST(SecondLaunchMessage, EncoderStaysWithinTheBound) {
  const std::vector<std::string> args = {"/bin/app", std::string(20, 'a'), std::string(5, 'b'),
                                         "c"};
  // "/cwd|/bin/app|" + 20 a's = 34 bytes, plus the zero byte.
  struct Case {
    std::size_t maxSize;
    std::string cwd;
    std::size_t keptArgs;
  };
  // Worked sizes: at 35 the first two arguments and the zero byte just fit; at 14 "/cwd|/bin/app"
  // and the zero byte fit; at 13 only "/cwd" and the zero byte, 5 bytes, remain.
  const std::vector<Case> cases = {
      {1000, "/cwd", 4},
      {35, "/cwd", 2},
      // The third argument would fit after the second's place, but order is
      // kept: everything from the first misfit on is left out.
      {34, "/cwd", 1},
      {14, "/cwd", 1},
      {13, "/cwd", 0},
      // A directory that does not fit is left out as well.
      {4, "", 0},
  };
  for (const auto& c : cases) {
    const auto payload = si::encodePayload("/cwd", args, c.maxSize);
    // Each payload must stay within maxSize and still decode to the directory and the leading kept
    // arguments.
    EXPECT_LE(payload.size(), c.maxSize) << c.maxSize;
    const auto decoded = si::decodePayload(si::kSecondLaunchTag, payload);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->cwd, c.cwd) << c.maxSize;
    EXPECT_EQ(decoded->args, std::vector<std::string>(args.begin(), args.begin() + c.keptArgs))
        << c.maxSize;
  }

  // A command line far beyond the bound still makes a message the first
  // instance accepts, with the program path in it.
  const std::vector<std::string> huge = {"/bin/app", std::string(si::kMaxPayloadSize, 'x'), "y"};
  const auto decoded =
      si::decodeFrame(si::encodeFrame(si::kSecondLaunchTag, si::encodePayload("/cwd", huge)));
  ASSERT_TRUE(decoded.has_value());
  // The oversized second argument is dropped and, order being kept, so is "y" after it.
  EXPECT_EQ(decoded->args, std::vector<std::string>{"/bin/app"});
}

TEST(SecondLaunchMessage, EncoderReplacesInvalidUtf8) {
  // Both a lone 0xFF and a lead byte cut off at the end of an argument are written as the
  // replacement character.
  const auto payload = si::encodePayload("/h\xFF", {"/bin/app", "a\xC3"});
  EXPECT_EQ(payload,
            bytes("/h" + kReplacement + "|/bin/app|a" + kReplacement + std::string(1, '\0')));
}

TEST(SecondLaunchMessage, CurrentDirectoryText) {
  namespace fs = std::filesystem;
  const fs::path previous = fs::current_path();
  // The process id keeps this folder apart from those of other test runs at the same time.
  const fs::path base = fs::temp_directory_path() / ("si-test-" + std::to_string(::getpid()));
  const fs::path valid = base / "dïr";
  // A name byte that is not valid UTF-8, to reach the fallback.
  const fs::path invalid = base / "bad\xFF";
  fs::create_directories(valid);
  fs::create_directories(invalid);

  fs::current_path(valid);
  const std::string validText = si::currentDirectoryText();
  fs::current_path(invalid);
  const std::string invalidText = si::currentDirectoryText();
  // The previous directory is restored before the folder is removed, so the process is not left
  // inside a deleted directory.
  fs::current_path(previous);
  fs::remove_all(base);

  EXPECT_EQ(validText, valid.string());
  // A directory whose path is not valid UTF-8 gives an empty text rather than a replaced one.
  EXPECT_EQ(invalidText, "");
}
