// The asset bundle generated from dist/ when the executable was built.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "config/gen/generated.hpp"
#include "toolkit/core/asset_server.hpp"

namespace {

namespace fs = std::filesystem;
// Build output directory, supplied as a compile definition. Each test compares the bundle with the
// files found here on disk.
const fs::path kDist = LARKMOOR_DIST_DIR;
const std::string kOrigin = "larkmoor://localhost";

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, which makes
// the later comparisons fail.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SHA-256 by coreutils' sha256sum, re-encoded as standard Base64 here: an
// implementation independent of the generator's.
std::string sha256Base64(const fs::path& path) {
  // The path is wrapped in single quotes for the shell. Only the first 64 characters of output are
  // read, which are the hex digest that sha256sum prints before the file name.
  std::string command = "sha256sum '" + path.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 65> hex{};
  // If the command cannot start or prints too little, the result is an empty string, so the hash
  // comparison fails.
  if (pipe == nullptr || std::fread(hex.data(), 1, 64, pipe) != 64) return {};
  pclose(pipe);
  std::string digest;
  // Each pair of hex digits becomes one byte, so the 64 hex characters give the 32 digest bytes.
  for (std::size_t i = 0; i < 64; i += 2) {
    digest.push_back(static_cast<char>(std::stoi(std::string(hex.data() + i, 2), nullptr, 16)));
  }
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every three bytes become four 6-bit indices into the alphabet, and a short last group is
  // padded with '='. For 32 bytes that is ten full groups (40 characters) plus a two-byte group (3
  // characters and one '='), 44 characters in all.
  for (std::size_t i = 0; i < digest.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(digest[i]) << 16;
    if (i + 1 < digest.size()) n |= static_cast<std::uint8_t>(digest[i + 1]) << 8;
    if (i + 2 < digest.size()) n |= static_cast<std::uint8_t>(digest[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < digest.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < digest.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// First bundle key under /assets/ that ends in .js, or empty if there is none. This lets tests
// find the built script without knowing its generated file name.
std::string scriptKey() {
  for (const auto& entry : larkmoor::generated::assetBundle().entries()) {
    if (entry.key.starts_with("/assets/") && entry.key.ends_with(".js")) {
      return std::string(entry.key);
    }
  }
  return {};
}

// The bundle's keys must equal the set of regular files under the output directory, each keyed as
// "/" plus its relative path with forward slashes. Every stored body must match its file byte for
// byte. Lookups are exact, so unknown names and names in a different case both miss.
TEST(GeneratedBundle, HoldsEveryFileOfTheBuildOutputUnchanged) {
  const auto& bundle = larkmoor::generated::assetBundle();
  std::set<std::string> expected;
  for (const auto& item : fs::recursive_directory_iterator(kDist)) {
    if (item.is_regular_file()) {
      expected.insert("/" + fs::relative(item.path(), kDist).generic_string());
    }
  }
  std::set<std::string> keys;
  for (const auto& entry : bundle.entries()) keys.emplace(entry.key);
  EXPECT_EQ(keys, expected);
  for (const auto& name :
       {"/index.html", "/vite.svg", "/sample-emblem.svg", "/Larkmoor-Logo-No-BG.png"}) {
    EXPECT_TRUE(keys.contains(name)) << name;
  }
  for (const auto& key : expected) {
    auto plain = bundle.get(key);
    ASSERT_TRUE(plain) << key;
    const auto original = readFile(kDist / key.substr(1));
    EXPECT_EQ(std::string(plain->begin(), plain->end()), original) << key;
  }
  EXPECT_FALSE(bundle.get("/missing"));
  EXPECT_FALSE(bundle.get("/INDEX.HTML"));
}

TEST(GeneratedBundle, ScriptHashesAreSha256SourceExpressions) {
  const auto& bundle = larkmoor::generated::assetBundle();
  const auto key = scriptKey();
  ASSERT_FALSE(key.empty());
  // The entry page gets exactly one hash, the one for its external module script.
  const auto hashes = bundle.cspHashes("/index.html");  // no inline scripts in the entry page
  ASSERT_EQ(hashes.size(), 1u);
  // 53 characters: 8 for the opening quote and "sha256-", 44 for the Base64 of a 32-byte digest,
  // and 1 for the closing quote.
  EXPECT_EQ(hashes[0].size(), 53u);
  EXPECT_EQ(hashes[0], "'sha256-" + sha256Base64(kDist / key.substr(1)) + "'");
}

// Each path is appended to the origin and served with status 200. A query and fragment are ignored
// and a percent-escape is decoded before lookup. Paths that name no bundled file, such as an empty
// path, a client route, a trailing slash, a bare directory or a name in different case, get the
// entry page as HTML.
TEST(GeneratedBundle, ServesTheInterfaceOnTheAppOrigin) {
  toolkit::AssetServer server(larkmoor::generated::assetBundle(), kOrigin);
  const auto entryPage = readFile(kDist / "index.html");
  const auto script = scriptKey();
  struct Case {
    std::string path;
    std::string file;  // below dist/
    std::string type;
  };
  const Case cases[] = {
      {"", "index.html", "text/html"},
      {"/", "index.html", "text/html"},
      {"/model", "index.html", "text/html"},
      {script + "?x=1#y", script.substr(1), "text/javascript"},
      {"/index.html/", "index.html", "text/html"},
      {"/vite%2Esvg", "vite.svg", "image/svg+xml"},
      {"/VITE.SVG", "index.html", "text/html"},
      {"/assets/", "index.html", "text/html"},
      {"/sample-emblem.svg", "sample-emblem.svg", "image/svg+xml"},
      {"/Larkmoor-Logo-No-BG.png", "Larkmoor-Logo-No-BG.png", "image/png"},
  };
  for (const auto& c : cases) {
    auto response = server.serve(kOrigin + c.path);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), readFile(kDist / c.file))
        << c.path;
  }
}

// Checks the entry page's layout: the title comes before the module script tag, that tag comes
// before the stylesheet link, and there is no style element and no second script tag.
TEST(GeneratedBundle, EntryPageLinksScriptThenStylesheetWithoutInlineCode) {
  const auto page = readFile(kDist / "index.html");
  const auto script = page.find("<script type=\"module\" crossorigin src=\"/assets/");
  const auto style = page.find("<link rel=\"stylesheet\" crossorigin href=\"/assets/");
  ASSERT_NE(script, std::string::npos);
  ASSERT_NE(style, std::string::npos);
  EXPECT_LT(script, style);
  EXPECT_LT(page.find("<title>Larkmoor GUI</title>"), script);
  EXPECT_EQ(page.find("<style"), std::string::npos);
  // Searching from one past the first script tag finds any later one, inline or not.
  EXPECT_EQ(page.find("<script", script + 1), std::string::npos);
  EXPECT_NE(page.find("<div id=\"root\" class=\"flex min-h-screen\"></div>"), std::string::npos);
}

}  // namespace
