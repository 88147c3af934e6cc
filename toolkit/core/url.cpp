#include "url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace toolkit {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A scheme must start with a letter and may then hold only letters, digits, '+', '-' and '.'. So
// "1http" and an empty scheme (text starting with "://") are rejected.
bool validScheme(std::string_view s) {
  if (s.empty() || std::isalpha(static_cast<unsigned char>(s.front())) == 0) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
  });
}

// Only letters, digits, '-', '.' and '_' pass, so an authority holding '@' user info or a
// bracketed IPv6 address is rejected as an invalid host.
bool validHost(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
  });
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return Error{"relative URL without a base"};
  Url url;
  if (!validScheme(text.substr(0, sep))) return Error{"invalid URL scheme"};
  url.scheme = lower(text.substr(0, sep));
  auto rest = text.substr(sep + 3);
  auto pathStart = rest.find_first_of("/?#");
  auto authority = rest.substr(0, pathStart);
  rest = pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
  // The last colon separates the port, so "localhost:8080" gives port 8080. A trailing "host:"
  // leaves empty port text, which is rejected. "70000" overflows uint16_t and fails in from_chars.
  // "80a" fails the end-pointer check.
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto portText = authority.substr(colon + 1);
    std::uint16_t port = 0;
    auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || ec != std::errc{} || ptr != portText.data() + portText.size()) {
      return Error{"invalid port number"};
    }
    url.port = port;
    authority = authority.substr(0, colon);
  }
  if (!validHost(authority)) return Error{"empty or invalid host"};
  url.host = lower(authority);
  // The fragment is cut before the query split, so "/a?b#c" gives path "/a" and query "b", and a
  // '?' inside the fragment is never read as a query.
  rest = rest.substr(0, rest.find('#'));
  auto q = rest.find('?');
  url.path = std::string(rest.substr(0, q));
  if (q != std::string_view::npos) url.query = std::string(rest.substr(q + 1));
  if (url.path.empty()) url.path = "/";
  return url;
}

std::string Url::origin() const {
  std::string s = scheme + "://" + host;
  if (port) s += ":" + std::to_string(*port);
  return s;
}

// Rebuilds the URL without any fragment, since parse never stores one. A query is appended only
// when it is non-empty, so a bare trailing "?" is lost.
std::string Url::toString() const {
  std::string s = origin() + path;
  if (!query.empty()) s += "?" + query;
  return s;
}

}  // namespace toolkit
