/*
 * Encodes and decodes the second-launch message and drives the single-instance lock through the
 * platform's transport. initialize derives the names from the app identifier and acquires the
 * lock. When another process holds the lock, it sends this process's directory and arguments as a
 * frame and exits if the frame was handled. Otherwise it listens for frames from later starts and
 * passes each decoded one to the program's callback. The transport is released in onExit, or in
 * the destructor when it is still held, and is reset after each release so it is released at most
 * once.
 */
#include "single_instance.hpp"

#include <filesystem>
#include <system_error>

#include "../asset_server.hpp"

namespace toolkit {
namespace single_instance {
namespace {

// Least significant byte first; for example, 300 is written as 0x2C 0x01 0x00 0x00.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads bytes 0 to 3, so the span must hold at least four bytes.
std::uint32_t getU32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

Names namesFor(std::string_view identifier) {
  const std::string id(identifier);
  // Example: identifier "app" gives "app-sim", "app-sic" and "app-siw".
  return {id + "-sim", id + "-sic", id + "-siw"};
}

std::vector<std::uint8_t> encodePayload(std::string_view cwd, const std::vector<std::string>& args,
                                        std::size_t maxSize) {
  // Sanitized before measuring, so the size checks count bytes after replacement.
  std::string text = sanitizeUtf8(cwd);
  // One byte stays free for the terminating zero.
  if (text.size() + 1 > maxSize) text.clear();
  for (const auto& arg : args) {
    const std::string piece = sanitizeUtf8(arg);
    // Example with maxSize 10, cwd "/tmp" and args "ab" and "cd": "/tmp|ab" is 7 bytes, and "cd"
    // would need 11, so the loop stops. Later arguments are dropped even if they are shorter, and
    // the payload is 8 bytes including the zero.
    if (text.size() + 1 + piece.size() + 1 > maxSize) break;
    // Each argument keeps its leading "|" even when the directory was cleared, so the decoder
    // still reads an empty directory first.
    text += '|';
    text += piece;
  }
  std::vector<std::uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

std::optional<SecondLaunch> decodePayload(std::uint32_t tag,
                                          std::span<const std::uint8_t> payload) {
  if (tag != kSecondLaunchTag || payload.size() > kMaxPayloadSize) return std::nullopt;
  std::size_t end = 0;
  while (end < payload.size() && payload[end] != 0) ++end;
  const std::string text =
      sanitizeUtf8(std::string_view(reinterpret_cast<const char*>(payload.data()), end));

  SecondLaunch launch;
  std::size_t start = 0;
  bool first = true;
  // Example: "/home|prog|-v" gives cwd "/home" and args ["prog","-v"]. An empty text gives an
  // empty cwd and no args.
  for (;;) {
    const auto bar = text.find('|', start);
    std::string piece =
        text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (first) {
      launch.cwd = std::move(piece);
      first = false;
    } else {
      launch.args.push_back(std::move(piece));
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return launch;
}

std::vector<std::uint8_t> encodeFrame(std::uint32_t tag, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame;
  frame.reserve(kFrameHeaderSize + payload.size());
  putU32(frame, tag);
  putU32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::optional<SecondLaunch> decodeFrame(std::span<const std::uint8_t> frame) {
  if (frame.size() < kFrameHeaderSize) return std::nullopt;
  const std::uint32_t tag = getU32(frame.subspan(0, 4));
  const std::uint32_t length = getU32(frame.subspan(4, 4));
  // The length must match exactly, so trailing or missing bytes are refused. For example, a
  // 13-byte frame whose length field says 4 is refused.
  if (length > kMaxPayloadSize || length != frame.size() - kFrameHeaderSize) return std::nullopt;
  return decodePayload(tag, frame.subspan(kFrameHeaderSize));
}

std::string currentDirectoryText() {
  try {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    if (error) return {};
    const auto utf8 = path.u8string();
    std::string text(utf8.begin(), utf8.end());
    // Any byte that sanitizeUtf8 would replace makes the whole directory empty rather than
    // altered.
    return sanitizeUtf8(text) == text ? text : std::string();
  } catch (const std::exception&) {
    // A path that has no UTF-8 form.
    return {};
  }
}

}  // namespace single_instance

SingleInstanceExtension::SingleInstanceExtension(std::vector<std::string> args,
                                                 SecondLaunchCallback onSecondLaunch)
    : args_(std::move(args)), onSecondLaunch_(std::move(onSecondLaunch)) {}

SingleInstanceExtension::~SingleInstanceExtension() {
  // Releases only when neither onExit nor the second-launch path has already done so.
  if (transport_) transport_->release();
}

Result<void> SingleInstanceExtension::initialize(App& app) {
  using namespace single_instance;
  const Names names = namesFor(app.context().config.identifier);
  transport_ = app.backend().singleInstanceTransport();
  // Without a transport, initialize fails.
  if (!transport_) return Error{"this platform has no single-instance transport"};

  auto first = transport_->acquire(names.lock);
  if (!first) return first.error();

  // false means another process holds the lock.
  if (!*first) {
    const auto frame = encodeFrame(kSecondLaunchTag, encodePayload(currentDirectoryText(), args_));
    auto handled = transport_->send(names.windowTitle, frame);
    // Released and reset before the exit decision, so onExit and the destructor find nothing left
    // to release.
    transport_->release();
    transport_.reset();
    // The process exits only when the send both succeeded and reports true.
    if (handled && *handled) app.exitEarly(0);
    // Nobody took the message: this process runs on its own and never hears
    // of later starts.
    return {};
  }

  // The callback uses `this` and `app`. Frames that fail to decode are dropped without an answer,
  // and so is every frame when no callback was given.
  return transport_->listen(names.windowTitle, [this, &app](std::vector<std::uint8_t> message) {
    auto launch = decodeFrame(message);
    if (!launch || !onSecondLaunch_) return;
    onSecondLaunch_(app, std::move(launch->args), std::move(launch->cwd));
  });
}

void SingleInstanceExtension::onExit(App& /*app*/) {
  // Nothing to do when the transport was already released.
  if (!transport_) return;
  transport_->release();
  transport_.reset();
}

}  // namespace toolkit
