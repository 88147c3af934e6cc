// Every call of a page, from its message to its answer, without a display.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "lib/commands.hpp"
#include "lib/shell.hpp"
#include "toolkit/core/app.hpp"

namespace {

using nlohmann::json;
using testing_support::FakeBackend;
using testing_support::FakeWindow;
using testing_support::RecordedAnswer;
using testing_support::RecordingReply;

// Page URL on the app origin, used by default for every call in these tests.
const std::string kPage = "larkmoor://localhost/";

// An extension whose one command throws.
class ThrowingExtension final : public toolkit::Extension {
 public:
  [[nodiscard]] std::string_view name() const override { return "thrower"; }
  // Throws only for "boom", so a test can check that an exception from a handler comes back as a
  // rejection carrying the exception's text. Any other command returns false.
  bool invoke(toolkit::App&, std::string_view command, toolkit::Invocation&) override {
    if (command == "boom") throw std::runtime_error("boom failed");
    return false;
  }
};

class Routing : public ::testing::Test {
 protected:
  // Order matters here. The test grant must be added before the context is moved into the App, and
  // backend_ is taken before the backend is moved, staying valid because the App now owns it.
  // assemble must succeed before run is called.
  void SetUp() override {
    auto context = larkmoor::buildShellContext();
    ASSERT_TRUE(context);
    // Let the test extension's commands through the check.
    auto main = toolkit::GlobPattern::compile("main");
    // Same shape as the generated grants (local origin, window main, no webviews, no scope), so
    // the thrower's command passes the check like a built-in one.
    context->permissions.allowed["plugin:thrower|boom"] = {toolkit::AllowedCommandEntry{
        toolkit::CallOrigin::Kind::Local, std::nullopt, {*main}, {}, {}}};
    auto backend = std::make_unique<FakeBackend>();
    backend_ = backend.get();
    std::vector<std::unique_ptr<toolkit::Extension>> extensions;
    extensions.push_back(std::make_unique<ThrowingExtension>());
    app_ = std::make_unique<toolkit::App>(std::move(*context), std::move(backend),
                                          std::move(extensions), larkmoor::dispatchCommand);
    ASSERT_TRUE(app_->assemble());
    ASSERT_TRUE(app_->run());  // the fake loop creates window main and returns
  }

  // Serialises the message and hands it to the App with the window label and page URL. The answer
  // is read as soon as onMessage returns, so each test relies on the call being answered, or the
  // reply destroyed, by then.
  RecordedAnswer send(const json& message, const std::string& page = kPage,
                      const std::string& window = "main") {
    RecordedAnswer answer;
    app_->onMessage(window, message.dump(), page, std::make_unique<RecordingReply>(answer));
    return answer;
  }

  RecordedAnswer call(const std::string& command, const json& args = json::object(),
                      const std::string& page = kPage, const std::string& window = "main") {
    // An invoke message with the App's current key and the arguments under payload.json, the
    // layout the key and argument tests then alter.
    return send({{"kind", "invoke"},
                 {"key", app_->invokeKey()},
                 {"command", command},
                 {"payload", {{"json", args}}}},
                page, window);
  }

  // The fake backend keeps windows in creation order, and the first one is window main.
  FakeWindow& mainWindow() { return *backend_->windows.front(); }

  FakeBackend* backend_ = nullptr;
  std::unique_ptr<toolkit::App> app_;
};

// A resolution value is an envelope whose json member holds the result. Dumping that member gives
// text that can be compared exactly. When the answer was not resolved, a failure is recorded and
// the result is empty.
std::string resolvedJson(const RecordedAnswer& answer) {
  EXPECT_TRUE(answer.resolved) << answer.value;
  return answer.resolved ? json::parse(answer.value)["json"].dump() : "";
}

// The key has 64 characters and is not all zeros. A missing key, an all-zero key and a non-string
// key all get the same rejection text. constantTimeEquals is false for different content and for
// different lengths, including an empty string against one character.
TEST_F(Routing, KeyIsRandomPerRunAndRequired) {
  EXPECT_EQ(app_->invokeKey().size(), 64u);
  EXPECT_NE(app_->invokeKey().find_first_not_of('0'), std::string::npos);
  for (const json& message :
       {json{{"kind", "invoke"}, {"command", "greet"}, {"payload", {{"json", {{"name", "x"}}}}}},
        json{{"kind", "invoke"},
             {"key", std::string(64, '0')},
             {"command", "greet"},
             {"payload", {{"json", {{"name", "x"}}}}}},
        json{{"kind", "invoke"}, {"key", 5}, {"command", "greet"}}}) {
    auto answer = send(message);
    EXPECT_TRUE(answer.rejected);
    EXPECT_EQ(answer.value, "invalid invoke key");
  }
  EXPECT_TRUE(toolkit::constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(toolkit::constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(toolkit::constantTimeEquals("abc", "abcd"));
  EXPECT_FALSE(toolkit::constantTimeEquals("", "a"));
}

TEST_F(Routing, GreetAnswersOrRejectsWithItsTexts) {
  struct Case {
    json args;
    bool ok;
    std::string text;
  };
  // Shared prefix of every argument error for greet; the tail names what was wrong.
  const std::string invalid = "invalid args `name` for command `greet`: ";
  // Only a string name is accepted, and an empty string or one with quotes, pipes or non-ASCII
  // text is greeted as it is. Each other JSON type is rejected with its own wording; 2.0 is still
  // reported as floating point.
  const Case cases[] = {
      {{{"name", "World"}}, true, "Hello, World! You've been greeted from C++!"},
      {{{"name", ""}}, true, "Hello, ! You've been greeted from C++!"},
      {{{"name", "a|b \"q\" ü"}}, true, "Hello, a|b \"q\" ü! You've been greeted from C++!"},
      {json::object(), false, invalid + "command greet missing required key name"},
      {json::array(), false, invalid + "command greet missing required key name"},
      {{{"name", 5}}, false, invalid + "invalid type: integer `5`, expected a borrowed string"},
      {{{"name", -3}}, false, invalid + "invalid type: integer `-3`, expected a borrowed string"},
      {{{"name", 1.5}},
       false,
       invalid + "invalid type: floating point `1.5`, expected a borrowed string"},
      {{{"name", 2.0}},
       false,
       invalid + "invalid type: floating point `2.0`, expected a borrowed string"},
      {{{"name", true}},
       false,
       invalid + "invalid type: boolean `true`, expected a borrowed string"},
      {{{"name", nullptr}}, false, invalid + "invalid type: null, expected a borrowed string"},
      {{{"name", {1, 2}}}, false, invalid + "invalid type: sequence, expected a borrowed string"},
      {{{"name", {{"a", 1}}}}, false, invalid + "invalid type: map, expected a borrowed string"},
  };
  for (const auto& c : cases) {
    auto answer = call("greet", c.args);
    if (c.ok) {
      EXPECT_EQ(resolvedJson(answer), json(c.text).dump()) << c.args;
    } else {
      EXPECT_TRUE(answer.rejected) << c.args;
      EXPECT_EQ(answer.value, c.text) << c.args;
    }
  }
  // greet needs a JSON key, so a bytes payload is rejected before its contents matter.
  auto bytes = send({{"kind", "invoke"},
                     {"key", app_->invokeKey()},
                     {"command", "greet"},
                     {"payload", {{"bytes", "AQID"}}}});
  EXPECT_TRUE(bytes.rejected);
  EXPECT_EQ(bytes.value, invalid +
                             "command greet expected a value for key name but the IPC call used a "
                             "bytes payload");
}

// Unknown program names, including a differently cased greet, give "not found". Plugin names
// outside the grants give "not allowed by ACL", even when nothing implements them, while granted
// names that no family implements give "not found", so plugin names are checked before lookup.
TEST_F(Routing, RejectionTexts) {
  struct Case {
    std::string command;
    std::string page;
    std::string window;
    std::string text;
  };
  const Case cases[] = {
      {"nope", kPage, "main", "Command nope not found"},
      {"Greet", kPage, "main", "Command Greet not found"},
      {"plugin:window|close", kPage, "main", "Command plugin:window|close not allowed by ACL"},
      {"plugin:window|set_title", kPage, "main",
       "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:webview|create_webview_window", kPage, "main",
       "Command plugin:webview|create_webview_window not allowed by ACL"},
      {"plugin:opener|open_path", kPage, "main",
       "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:nothing|here", kPage, "main", "Command plugin:nothing|here not allowed by ACL"},
      {"plugin:", kPage, "main", "Command plugin: not allowed by ACL"},
      // Granted, but no family implements it on this shell.
      {"plugin:image|new", kPage, "main", "Command plugin:image|new not found"},
      {"plugin:tray|set_icon", kPage, "main", "Command plugin:tray|set_icon not found"},
      // A page of window main that is not on the app origin.
      {"plugin:window|title", "https://example.com/", "main",
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "larkmoor://other/", "main",
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "about:blank", "main",
       "Command plugin:window|title not allowed by ACL"},
      // Another window.
      {"plugin:window|title", kPage, "settings", "Command plugin:window|title not allowed by ACL"},
      // A handler that throws still answers.
      {"plugin:thrower|boom", kPage, "main", "boom failed"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, json::object(), c.page, c.window);
    EXPECT_TRUE(answer.rejected) << c.command;
    EXPECT_EQ(answer.value, c.text) << c.command << " from " << c.page;
  }
  // Program commands run from any page: the set does not guard them.
  EXPECT_EQ(resolvedJson(call("greet", {{"name", "x"}}, "https://example.com/")),
            json("Hello, x! You've been greeted from C++!").dump());
}

// Window values come from FakeWindow: size 1350 by 900, position 10,20, scale 1.5, undecorated.
// Object keys print in sorted order, so height comes before width.
TEST_F(Routing, BuiltInFamiliesAnswerJson) {
  EXPECT_EQ(resolvedJson(call("plugin:app|version")), "\"0.1.0\"");
  EXPECT_EQ(resolvedJson(call("plugin:app|name")), "\"larkmoor\"");
  EXPECT_EQ(resolvedJson(call("plugin:app|identifier")), "\"com.larkmoor.app\"");
  EXPECT_EQ(resolvedJson(call("plugin:window|title", json::object(), kPage + "model")),
            "\"larkmoor\"");
  EXPECT_EQ(resolvedJson(call("plugin:window|inner_size")), R"({"height":900,"width":1350})");
  EXPECT_EQ(resolvedJson(call("plugin:window|inner_position")), R"({"x":10,"y":20})");
  EXPECT_EQ(resolvedJson(call("plugin:window|scale_factor")), "1.5");
  EXPECT_EQ(resolvedJson(call("plugin:window|is_decorated")), "false");
  EXPECT_EQ(resolvedJson(call("plugin:window|get_all_windows")), R"(["main"])");
  EXPECT_EQ(resolvedJson(call("plugin:webview|get_all_webviews")),
            R"([{"label":"main","windowLabel":"main"}])");
  // "/a" joined with "b/../c" and "d/" gives "/a/c/d": b and .. cancel out, and the trailing slash
  // is dropped.
  EXPECT_EQ(resolvedJson(call("plugin:path|join", {{"paths", {"/a", "b/../c", "d/"}}})),
            "\"/a/c/d\"");
  // "home" resolves to the fake's directory, and "./" is removed from "x/./y", giving
  // /home/tester/x/y.
  EXPECT_EQ(resolvedJson(
                call("plugin:path|resolve_directory", {{"directory", "home"}, {"path", "x/./y"}})),
            "\"/home/tester/x/y\"");
  EXPECT_EQ(resolvedJson(call("plugin:path|basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}})),
            "\"b\"");
  EXPECT_EQ(resolvedJson(call("plugin:path|is_absolute", {{"path", "a/b"}})), "false");
  // A path with no extension makes extname reject rather than return an empty string.
  auto noExtension = call("plugin:path|extname", {{"path", "/a/b"}});
  EXPECT_TRUE(noExtension.rejected);
}

// The first drag resolves to null. After the button is released the second is rejected, yet
// dragStarts is 2 because the fake counts every attempt before checking.
TEST_F(Routing, DragAndMaximiseReachTheWindow) {
  EXPECT_EQ(resolvedJson(call("plugin:window|start_dragging")), "null");
  mainWindow().buttonHeld = false;  // a quick click has already ended
  auto late = call("plugin:window|start_dragging");
  EXPECT_TRUE(late.rejected);
  EXPECT_EQ(mainWindow().dragStarts, 2);
  EXPECT_EQ(resolvedJson(call("plugin:window|internal_toggle_maximize")), "null");
  EXPECT_TRUE(mainWindow().maximized);
  call("plugin:window|internal_toggle_maximize");
  EXPECT_FALSE(mainWindow().maximized);
}

// The first listener gets id 1. An emit then runs one script in window main that carries the
// handler number and the payload. emit_to another target adds no script, and after unlisten an
// emit adds none. A name with a space and "!" is rejected.
TEST_F(Routing, EventsReachTheListeningPage) {
  auto id = call("plugin:event|listen", {{"event", "settings-changed"}, {"handler", 7}});
  EXPECT_EQ(resolvedJson(id), "1");
  EXPECT_EQ(resolvedJson(call("plugin:event|emit",
                              {{"event", "settings-changed"}, {"payload", {{"a", 1}}}})),
            "null");
  ASSERT_EQ(mainWindow().scripts.size(), 1u);
  EXPECT_NE(mainWindow().scripts[0].find(R"("handler":7)"), std::string::npos);
  EXPECT_NE(mainWindow().scripts[0].find(R"("payload":{"a":1})"), std::string::npos);
  call("plugin:event|emit_to", {{"target", "other"}, {"event", "settings-changed"}});
  EXPECT_EQ(mainWindow().scripts.size(), 1u);  // not for window main
  call("plugin:event|unlisten", {{"event", "settings-changed"}, {"eventId", 1}});
  call("plugin:event|emit", {{"event", "settings-changed"}});
  EXPECT_EQ(mainWindow().scripts.size(), 1u);
  auto bad = call("plugin:event|emit", {{"event", "bad name!"}});
  EXPECT_TRUE(bad.rejected);
}

TEST_F(Routing, MalformedMessagesAreAnswered) {
  // Empty text, non-JSON, a non-object, a non-string kind and an unknown kind must each be
  // rejected rather than left unanswered.
  for (const std::string text : {"", "not json", "[]", R"({"kind":1})", R"({"kind":"other"})"}) {
    RecordedAnswer answer;
    app_->onMessage("main", text, kPage, std::make_unique<RecordingReply>(answer));
    EXPECT_TRUE(answer.rejected) << text;
  }
  // A valid key with no command is still rejected, as is a bytes payload that is not valid Base64.
  auto noCommand = send({{"kind", "invoke"}, {"key", app_->invokeKey()}});
  EXPECT_TRUE(noCommand.rejected);
  auto badBytes = send({{"kind", "invoke"},
                        {"key", app_->invokeKey()},
                        {"command", "greet"},
                        {"payload", {{"bytes", "***"}}}});
  EXPECT_TRUE(badBytes.rejected);
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  // Lengths 0 to 6 cover every remainder of length modulo 3, so each padding case is
  // round-tripped.
  for (const std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto encoded = toolkit::base64Encode(bytes);
    auto decoded = toolkit::base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(toolkit::base64Encode({'f', 'o', 'o', 'b'}), "Zm9vYg==");
  // Rejected inputs: a length that is not a multiple of four, too much padding, a character
  // outside the alphabet, padding in the middle and padding at the start.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg="}) {
    EXPECT_FALSE(toolkit::base64Decode(bad)) << bad;
  }
}

}  // namespace
