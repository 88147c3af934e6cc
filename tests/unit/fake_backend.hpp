// A backend without a display, for testing the shell's routing: it records
// what the shell asks of it.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/backend.hpp"

namespace testing_support {

// Window double with no display. It counts show, focus and drag calls, keeps a maximised flag that
// each toggle flips, and stores every evaluated script. Its geometry and state queries return
// fixed values that the routing tests compare with: position 10,20, size 1350 by 900, scale 1.5,
// undecorated and focused.
class FakeWindow final : public toolkit::Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  [[nodiscard]] const std::string& label() const override { return label_; }
  void show() override { ++shown; }
  void focus() override { ++focused; }
  void close() override {}
  // dragStarts goes up before buttonHeld is checked, so a refused drag still counts. With
  // buttonHeld false the call returns an Error instead of success.
  toolkit::Result<void> startDragging() override {
    ++dragStarts;
    if (!buttonHeld) return toolkit::Error{"the primary button is not held"};
    return {};
  }
  void toggleMaximize() override { maximized = !maximized; }
  // Scripts are kept in call order. The event tests read this list to see whether an emit reached
  // the page of this window.
  void evaluateScript(const std::string& script) override { scripts.push_back(script); }
  [[nodiscard]] std::string title() const override { return "larkmoor"; }
  [[nodiscard]] double scaleFactor() const override { return 1.5; }
  [[nodiscard]] toolkit::PhysicalPosition innerPosition() const override { return {10, 20}; }
  [[nodiscard]] toolkit::PhysicalPosition outerPosition() const override { return {10, 20}; }
  [[nodiscard]] toolkit::PhysicalSize innerSize() const override { return {1350, 900}; }
  [[nodiscard]] toolkit::PhysicalSize outerSize() const override { return {1350, 900}; }
  [[nodiscard]] bool isFullscreen() const override { return false; }
  [[nodiscard]] bool isMinimized() const override { return false; }
  [[nodiscard]] bool isMaximized() const override { return maximized; }
  [[nodiscard]] bool isFocused() const override { return true; }
  [[nodiscard]] bool isDecorated() const override { return false; }
  [[nodiscard]] bool isResizable() const override { return true; }
  [[nodiscard]] bool isMaximizable() const override { return true; }
  [[nodiscard]] bool isMinimizable() const override { return true; }
  [[nodiscard]] bool isClosable() const override { return true; }
  [[nodiscard]] bool isVisible() const override { return true; }
  [[nodiscard]] bool isEnabled() const override { return true; }
  [[nodiscard]] bool isAlwaysOnTop() const override { return false; }
  [[nodiscard]] std::string theme() const override { return "light"; }
  [[nodiscard]] std::optional<toolkit::MonitorInfo> currentMonitor() const override {
    return std::nullopt;
  }
  [[nodiscard]] toolkit::PhysicalPosition webviewPosition() const override { return {0, 0}; }
  [[nodiscard]] toolkit::PhysicalSize webviewSize() const override { return {1350, 900}; }
  void toggleDevtools() override {}

  // Public counters and flags that tests read or set directly. buttonHeld starts true, so drags
  // succeed until a test clears it.
  int shown = 0;
  int focused = 0;
  int dragStarts = 0;
  bool buttonHeld = true;
  bool maximized = false;
  std::vector<std::string> scripts;

 private:
  std::string label_;
};

// Backend double without an event loop. run calls onReady at once, on the caller's stack, so any
// window created there already exists when run returns. Windows are owned here in creation order,
// and the routing fixture treats the first one as window main.
class FakeBackend final : public toolkit::Backend {
 public:
  std::shared_ptr<toolkit::EventLoopProxy> proxy() override { return nullptr; }
  toolkit::Result<std::unique_ptr<toolkit::TrayIcon>> createTrayIcon(
      const toolkit::TrayIconOptions& /*options*/) override {
    // Success that holds an empty pointer, so creating a tray icon succeeds without producing any
    // icon.
    return std::unique_ptr<toolkit::TrayIcon>();
  }
  toolkit::Result<toolkit::Window*> createWindow(const toolkit::WindowOptions& window,
                                                 toolkit::WebViewOptions /*webView*/) override {
    // Only the label is taken from the options; the webview options are ignored. The returned raw
    // pointer stays valid as long as this backend lives, because the unique_ptr in windows owns
    // the object.
    windows.push_back(std::make_unique<FakeWindow>(window.label));
    return static_cast<toolkit::Window*>(windows.back().get());
  }
  toolkit::Window* findWindow(std::string_view label) override {
    // Linear search on the exact label. If labels repeat, the first window created wins; if none
    // matches, the result is null.
    for (auto& w : windows) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }
  [[nodiscard]] std::string_view transportScript() const override {
    return "const transport = null;";
  }
  [[nodiscard]] std::optional<toolkit::MonitorInfo> primaryMonitor() const override {
    return std::nullopt;
  }
  [[nodiscard]] std::vector<toolkit::MonitorInfo> availableMonitors() const override { return {}; }
  [[nodiscard]] std::optional<toolkit::MonitorInfo> monitorFromPoint(double,
                                                                     double) const override {
    return std::nullopt;
  }
  [[nodiscard]] toolkit::PhysicalPosition cursorPosition() const override { return {}; }
  [[nodiscard]] std::optional<std::string> baseDirectory(std::string_view kind) const override {
    // Only the kind "home" resolves, to a fixed directory that the path tests expect to see in
    // their results. Every other kind gives nullopt.
    if (kind == "home") return "/home/tester";
    return std::nullopt;
  }
  void showFileDialog(toolkit::Window*, const toolkit::FileDialogOptions&,
                      std::function<void(std::optional<std::vector<std::string>>)> done) override {
    // Both dialogs call their callback before returning, with no selection or with false, so a
    // dialog command finishes within the same invoke.
    done(std::nullopt);
  }
  void showMessageDialog(toolkit::Window*, const toolkit::MessageDialogOptions&,
                         std::function<void(bool)> done) override {
    done(false);
  }
  toolkit::Result<void> openWithSystem(const std::string& urlOrPath,
                                       const std::optional<std::string>&) override {
    // Every URL or path passed in is recorded in call order, and the call always succeeds.
    opened.push_back(urlOrPath);
    return {};
  }
  toolkit::Result<void> revealInFileManager(const std::string&) override { return {}; }
  std::unique_ptr<toolkit::SingleInstanceTransport> singleInstanceTransport() override {
    return nullptr;
  }
  void run(std::function<void()> onReady) override { onReady(); }

  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<std::string> opened;
};

// Records the answer the shell gives a page.
struct RecordedAnswer {
  // Filled in by RecordingReply. Which flag is set tells whether value holds a resolution or an
  // error text.
  bool resolved = false;
  bool rejected = false;
  std::string value;  // the envelope, or the error text
};

// Reply double that writes into a RecordedAnswer owned by the caller. The answer is held by
// reference, so it must outlive the reply. The test sees the result as soon as resolve or reject
// runs, whenever the shell later destroys the reply.
class RecordingReply final : public toolkit::MessageReply {
 public:
  explicit RecordingReply(RecordedAnswer& answer) : answer_(answer) {}
  // A reply destroyed with no answer leaves both flags false and sets value to "<dropped>". A test
  // that expects a resolution or a rejection text then fails with a visible mismatch rather than
  // an empty string.
  ~RecordingReply() override {
    if (!answer_.resolved && !answer_.rejected) answer_.value = "<dropped>";
  }
  void resolve(std::string json) override {
    answer_.resolved = true;
    answer_.value = std::move(json);
  }
  void reject(std::string text) override {
    answer_.rejected = true;
    answer_.value = std::move(text);
  }

 private:
  RecordedAnswer& answer_;
};

}  // namespace testing_support
