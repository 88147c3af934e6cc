// A minimal absolute-URL parser for the configuration's addresses
// (scheme "://" host [":" port] [path]).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace toolkit {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case
  std::optional<std::uint16_t> port;
  std::string path;   // at least "/"
  std::string query;  // without "?"

  static Result<Url> parse(std::string_view text);
  [[nodiscard]] std::string origin() const;  // scheme://host[:port]
  [[nodiscard]] std::string toString() const;
};

}  // namespace toolkit
