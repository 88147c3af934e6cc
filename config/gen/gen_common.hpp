// What the build-time generators share: file input and output, and C++
// literals for texts.
#pragma once

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace gen {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the generated source, failing the build step when it cannot.
inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A C++ string literal with the text (JSON escapes are valid C++ escapes
// for the characters they produce here).
inline std::string quote(const std::string& s) { return nlohmann::json(s).dump(); }

}  // namespace gen
