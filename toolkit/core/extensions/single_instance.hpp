// The single-instance extension: one running instance per signed-in user.
// A second start hands its current directory and command line to the first
// instance and ends; the first instance runs the program's callback.
//
// The names and the second-launch message are shared by every platform's
// transport. The message is a tag and a payload:
//   tag      1542
//   payload  UTF-8 text ended by one zero byte (counted in its length): the
//            current directory, then "|" + each argument, program path first.
// A data-copy window message carries tag and payload as they are. Over a
// stream socket the payload travels in a frame:
//   bytes 0..3  tag, unsigned 32-bit little-endian
//   bytes 4..7  payload length, unsigned 32-bit little-endian
//   bytes 8..   payload
// Payloads over kMaxPayloadSize bytes are ignored by the receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../app.hpp"

namespace toolkit {

namespace single_instance {

inline constexpr std::uint32_t kSecondLaunchTag = 1542;
inline constexpr std::size_t kMaxPayloadSize = std::size_t{64} * 1024;
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kMaxFrameSize = kFrameHeaderSize + kMaxPayloadSize;

// The names derived from the application identifier.
struct Names {
  std::string lock;         // identifier + "-sim"
  std::string windowClass;  // identifier + "-sic"
  std::string windowTitle;  // identifier + "-siw"; also the socket's name
};
Names namesFor(std::string_view identifier);

struct SecondLaunch {
  std::string cwd;
  std::vector<std::string> args;
};

// The payload for a current directory and arguments. Invalid UTF-8 becomes
// U+FFFD. The payload never exceeds `maxSize` bytes: arguments that do not
// fit are left out from the first one that does not fit on (the directory
// too when even it does not fit), so a very long command line still reaches
// the first instance.
std::vector<std::uint8_t> encodePayload(std::string_view cwd, const std::vector<std::string>& args,
                                        std::size_t maxSize = kMaxPayloadSize);

// Reads a message; nothing for another tag or an oversized payload. The text
// ends at the first zero byte (or at the end when there is none).
std::optional<SecondLaunch> decodePayload(std::uint32_t tag, std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeFrame(std::uint32_t tag, std::span<const std::uint8_t> payload);

// Reads a whole frame; nothing when it is short, its length field does not
// match its size, or decodePayload refuses it.
std::optional<SecondLaunch> decodeFrame(std::span<const std::uint8_t> frame);

// The process's current directory as text; empty when it cannot be read or
// is not valid Unicode.
std::string currentDirectoryText();

}  // namespace single_instance

// The program's callback: the application, the second process's arguments
// (program path first) and its current directory. Runs on the main thread.
using SecondLaunchCallback =
    std::function<void(App& app, std::vector<std::string> args, std::string cwd)>;

class SingleInstanceExtension final : public Extension {
 public:
  // `args` is this process's command line, program path first.
  SingleInstanceExtension(std::vector<std::string> args, SecondLaunchCallback onSecondLaunch);
  ~SingleInstanceExtension() override;

  [[nodiscard]] std::string_view name() const override { return "single-instance"; }
  // Takes the lock. When another instance holds it, hands the command line
  // over and ends the process with code 0; when nobody answers, goes on as
  // an ordinary instance that does not listen.
  Result<void> initialize(App& app) override;
  void onExit(App& app) override;

 private:
  std::vector<std::string> args_;
  SecondLaunchCallback onSecondLaunch_;
  std::unique_ptr<SingleInstanceTransport> transport_;
};

}  // namespace toolkit
