/*
 * Tests the asset server, which answers the interface's requests from a bundle. They cover percent
 * decoding, how a URL resolves to a relative path and a bundle key, and which file, fallback and
 * media type a request gets. They also cover the 500 answer when not even the entry page can be
 * served. TestBundle builds the bundle from path and content pairs; its second list holds entries
 * for which the bundle's get returns nothing.
 */
#include "toolkit/core/asset_server.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_bundle.hpp"

namespace {

using testing_support::TestBundle;
using toolkit::AssetServer;

const std::string kOrigin = "larkmoor://localhost";
const std::string kEntryPage =
    "<!doctype html>\n<html lang=\"en\"><head></head><body></body></html>";
// The length of 16 is given explicitly so that the embedded zero bytes stay in the string; this
// serves as PNG content.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

// Copies the body bytes into a string so they compare directly with the expected text.
std::string text(const toolkit::HttpResponse& response) {
  return {response.body.begin(), response.body.end()};
}

TEST(PercentDecode, DecodesAndReplacesInvalidUtf8) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Escapes that are incomplete or not hex stay as written. Decoded bytes that are not valid UTF-8
  // each become the same three-byte replacement sequence: one for the truncated pair, two for the
  // two bad bytes, three for the surrogate.
  const Case cases[] = {
      {"vite%2Esvg", "vite.svg"},
      {"a%20b", "a b"},
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
      {"100%", "100%"},             // lone "%" stays
      {"%4", "%4"},                 // one hex digit stays
      {"%zz%41", "%zzA"},           // not hex stays, the next sequence decodes
      {"%C3%28", "\xEF\xBF\xBD("},  // bad continuation byte
      {"%E2%82", "\xEF\xBF\xBD"},   // truncated sequence
      {"%FF%FEx", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(toolkit::percentDecode(c.input), c.expected) << c.input;
}

TEST(AssetServer, ResolvesRequestPaths) {
  TestBundle files({{"/index.html", kEntryPage}});
  AssetServer server(files.bundle(), kOrigin);
  struct Case {
    std::string url;
    std::string resolved;
    std::string key;
  };
  // Resolution drops the query, the fragment (everything after '#', even a '?'), the leading slash
  // and a trailing slash. The bare origin and any foreign origin fall back to index.html. keyFor
  // prefixes '/' and turns a backslash into '/'. A decoded "%2F" gives "/double" and still keys as
  // "/double".
  const Case cases[] = {
      {kOrigin, "index.html", "/index.html"},
      {kOrigin + "/", "index.html", "/index.html"},
      {kOrigin + "/model", "model", "/model"},
      {kOrigin + "/assets/app.js?x=1#y", "assets/app.js", "/assets/app.js"},
      {kOrigin + "/a#frag?not-query", "a", "/a"},
      {kOrigin + "/index.html/", "index.html", "/index.html"},
      {kOrigin + "/assets/", "assets", "/assets"},
      {kOrigin + "/assets%5Cindex.js", "assets\\index.js", "/assets/index.js"},
      {kOrigin + "/%2Fdouble", "/double", "/double"},
      {"https://elsewhere.example/x", "index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server.resolvePath(c.url), c.resolved) << c.url;
    EXPECT_EQ(AssetServer::keyFor(server.resolvePath(c.url)), c.key) << c.url;
  }
}

TEST(AssetServer, AnswersWithFilesFallbacksAndMediaTypes) {
  TestBundle files({{"/index.html", kEntryPage},
                    {"/vite.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
                    {"/assets/index-abc.js", "console.log('<html>')"},
                    {"/assets/index-abc.css", "body{color:red}"},
                    {"/logo.png", kPng},
                    {"/docs.html", "<p>docs</p>"},
                    {"/guide/index.html", "<!DOCTYPE html><title>guide</title>"},
                    {"/data.json", "{}"},
                    {"/notes", "plain words"}});
  AssetServer server(files.bundle(), kOrigin);
  struct Case {
    std::string path;
    std::string body;
    std::string type;
  };
  // Paths with no file, including a name in different letter case, get the entry page with status
  // 200. A missing key is tried again with ".html" and then with "/index.html" appended. Content
  // without a known signature or extension is served as text/html.
  const Case cases[] = {
      {"", kEntryPage, "text/html"},
      {"/", kEntryPage, "text/html"},
      {"/model", kEntryPage, "text/html"},
      {"/index.html/", kEntryPage, "text/html"},
      {"/assets/", kEntryPage, "text/html"},
      {"/VITE.SVG", kEntryPage, "text/html"},  // keys keep their letter case
      {"/vite%2Esvg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "image/svg+xml"},
      {"/assets/index-abc.js?x=1#y", "console.log('<html>')", "text/javascript"},
      {"/assets/index-abc.css", "body{color:red}", "text/css"},
      {"/logo.png", kPng, "image/png"},
      {"/docs", "<p>docs</p>", "text/html"},                           // key + ".html"
      {"/guide", "<!DOCTYPE html><title>guide</title>", "text/html"},  // key + "/index.html"
      {"/data.json", "{}", "application/json"},
      {"/notes", "plain words", "text/html"},  // no extension, no signature
  };
  for (const auto& c : cases) {
    auto response = server.serve(kOrigin + c.path);
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(text(response), c.body) << c.path;
    EXPECT_EQ(response.header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin) << c.path;
    // Exactly two headers are expected: Content-Type and the allow-origin header carrying the
    // server's origin.
    EXPECT_EQ(response.headers.size(), 2u) << c.path;
  }
}

TEST(AssetServer, DamagedEntryFallsThroughToTheNextCandidate) {
  // "/page" cannot be read, so "/page.html" answers instead. "/broken.js" has no other candidate
  // and falls back to the entry page.
  TestBundle files({{"/index.html", kEntryPage}, {"/page.html", "<p>page</p>"}},
                   {{"/page", "not a brotli stream"}, {"/broken.js", "\xff\xff\xff"}});
  AssetServer server(files.bundle(), kOrigin);
  EXPECT_FALSE(files.bundle().get("/page"));
  EXPECT_EQ(text(server.serve(kOrigin + "/page")), "<p>page</p>");
  EXPECT_EQ(text(server.serve(kOrigin + "/broken.js")), kEntryPage);
}

// When index.html is unreadable, a missing path yields 500 with its decoded, resolved path in the
// body and no Content-Type, but the allow-origin header is still sent. The root request reports
// index.html itself.
TEST(AssetServer, FailsWith500WhenNotEvenTheEntryPageExists) {
  TestBundle files({{"/app.js", "1"}}, {{"/index.html", "damaged"}});
  AssetServer server(files.bundle(), kOrigin);
  auto response = server.serve(kOrigin + "/missing%20file/?q");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(text(response), "asset not found: missing file");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(response.header("Content-Type"), "");
  EXPECT_EQ(text(server.serve(kOrigin + "/")), "asset not found: index.html");
}

TEST(MediaTypes, SniffingComesBeforeTheExtensionExceptForSvg) {
  auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  struct Case {
    std::string content;
    std::string path;
    std::string type;
  };
  // A content signature beats the extension, so PNG bytes named logo.css are image/png. Markup
  // after leading whitespace counts as HTML in either letter case. An .svg name keeps
  // image/svg+xml even with PNG bytes. Without a known signature the extension decides, and
  // unknown or missing extensions give text/html.
  const Case cases[] = {
      {kPng, "logo.css", "image/png"},
      {"<!doctype html><html>", "model", "text/html"},
      {"  \n<HTML lang=en>", "page.js", "text/html"},
      {"<svg/>", "a.svg", "image/svg+xml"},
      {kPng, "a.svg", "image/svg+xml"},
      {"GIF89a....", "x", "image/gif"},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "x", "image/webp"},
      {"%PDF-1.7", "x.txt", "application/pdf"},
      {"wOF2....", "font", "font/woff2"},
      {"let a = 1;", "app.mjs", "text/javascript"},
      {"a,b", "t.csv", "text/csv"},
      {"x", "t.ico", "image/vnd.microsoft.icon"},
      {"x", "t.jsonld", "application/ld+json"},
      {"x", "t.bin", "application/octet-stream"},
      {"x", "t.rtf", "application/rtf"},
      {"x", "t.mp4", "video/mp4"},
      {"x", "t.styl", "text/css"},
      {"x", "t.txt", "text/plain"},
      {"x", "t.unknown", "text/html"},
      {"x", "no-extension", "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toolkit::mediaTypeFor(bytes(c.content), c.path), c.type) << c.path;
  }
}

}  // namespace
