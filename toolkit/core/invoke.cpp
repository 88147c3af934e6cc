/*
 * Answers page calls through Responder, whose copies share one State. The first resolve or reject
 * wins and later ones are ignored. If the last copy is destroyed unanswered, State rejects the
 * call itself. Answers are wrapped in small JSON envelopes, and bytes travel as base64 produced
 * and read by base64Encode and base64Decode.
 */
#include "invoke.hpp"

#include <array>

namespace toolkit {

struct Responder::State {
  std::unique_ptr<MessageReply> reply;
  bool answered = false;

  ~State() {
    // Runs when the last Responder copy releases the shared State.
    if (!answered && reply) reply->reject("the command ended without an answer");
  }
  void resolve(std::string envelope) {
    // std::exchange marks the call answered and returns the previous flag, so only the first
    // answer reaches the reply. A null reply still counts as answered.
    if (std::exchange(answered, true) || !reply) return;
    reply->resolve(std::move(envelope));
  }
  void reject(std::string text) {
    if (std::exchange(answered, true) || !reply) return;
    reply->reject(std::move(text));
  }
};

Responder::Responder(std::unique_ptr<MessageReply> reply) : state_(std::make_shared<State>()) {
  state_->reply = std::move(reply);
}

void Responder::resolve(const nlohmann::json& value) const { state_->resolve(encodeAnswer(value)); }
void Responder::resolveText(const std::string& text) const {
  state_->resolve(encodeTextAnswer(text));
}
void Responder::resolveBytes(const std::vector<std::uint8_t>& bytes) const {
  state_->resolve(encodeBytesAnswer(bytes));
}
void Responder::reject(std::string text) const { state_->reject(std::move(text)); }
bool Responder::answered() const { return state_->answered; }

std::string encodeAnswer(const nlohmann::json& value) {
  // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
  return nlohmann::json{{"json", value}}.dump(-1, ' ', false,
                                              nlohmann::json::error_handler_t::replace);
}
std::string encodeTextAnswer(const std::string& text) {
  return nlohmann::json{{"text", text}}.dump(-1, ' ', false,
                                             nlohmann::json::error_handler_t::replace);
}
std::string encodeBytesAnswer(const std::vector<std::uint8_t>& bytes) {
  // Base64 output is plain ASCII, so the default dump is enough here.
  return nlohmann::json{{"bytes", base64Encode(bytes)}}.dump();
}

namespace {
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form a 24-bit number that is split into four 6-bit indices, and missing bytes
    // become "=". For the single byte 0xFF, n is 0xFF0000, which gives indices 63 and 48 and the
    // text "/w==".
    std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // The reverse table is rebuilt on each call. -1 marks every character outside the alphabet, "="
  // included.
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      // "=" is accepted only in the last group, at positions 2 or 3. n is still shifted so the
      // decoded bytes stay aligned. Any symbol after a "=" fails, so "ab=c" is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        n <<= 6;
        continue;
      }
      if (value[c] < 0 || padding > 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(value[c]);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    // Two pad characters leave one byte, and one pad character leaves two.
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

}  // namespace toolkit
