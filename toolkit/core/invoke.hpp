// A command call from a page, and the means to answer it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend.hpp"
#include "permissions.hpp"

namespace toolkit {

// The arguments as the page sent them: a JSON value, or raw bytes.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Answers a call exactly once; copies share the answer, so an asynchronous
// command can keep one in its callback. A call whose last Responder goes away
// unanswered is rejected, so the page's promise never stays pending.
class Responder {
 public:
  explicit Responder(std::unique_ptr<MessageReply> reply);

  void resolve(const nlohmann::json& value) const;                  // JSON result
  void resolveText(const std::string& text) const;                  // a text result
  void resolveBytes(const std::vector<std::uint8_t>& bytes) const;  // an ArrayBuffer
  void reject(std::string text) const;
  [[nodiscard]] bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string command;  // the full name as the page called it
  InvokeBody body;
  std::map<std::string, std::string> headers;
  std::string windowLabel;
  std::string webviewLabel;
  std::vector<AllowedCommandEntry> acl;    // the entries that allowed the call
  std::vector<const Scope*> globalScopes;  // the scope of the command's area, if any
  Responder responder;

  // The JSON arguments, or nullptr when the page sent raw bytes.
  [[nodiscard]] const nlohmann::json* args() const { return std::get_if<nlohmann::json>(&body); }
};

// The envelope a page script receives for an answer: {"json": value},
// {"text": "..."} or {"bytes": "<base64>"}.
std::string encodeAnswer(const nlohmann::json& value);
std::string encodeTextAnswer(const std::string& text);
std::string encodeBytesAnswer(const std::vector<std::uint8_t>& bytes);

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace toolkit
