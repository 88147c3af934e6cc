// The dialog and opener extensions without a display: which URLs the
// opener's scope lets through, and how the dialog commands read their
// arguments.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/gen/generated.hpp"
#include "toolkit/core/extensions/dialog.hpp"
#include "toolkit/core/extensions/opener.hpp"

namespace {

using nlohmann::json;
using toolkit::FileDialogOptions;
using toolkit::MessageDialogOptions;
using toolkit::Scope;

// Each allow or deny entry is an object holding one "url" glob, the member name that scopeAllows
// is asked about in these tests.
Scope urlScope(std::initializer_list<const char*> allow,
               std::initializer_list<const char*> deny = {}) {
  Scope scope;
  for (const char* p : allow) scope.allow.push_back({{"url", p}});
  for (const char* p : deny) scope.deny.push_back({{"url", p}});
  return scope;
}

// The four schemes of the opener's default grant. It is used here beside a deny-only scope to show
// that the deny list still applies.
const Scope kDefaultUrls = urlScope({"mailto:*", "tel:*", "http://*", "https://*"});

// The opener's scope as the app's permission set grants it.
TEST(OpenerScope, AllowsOnlyTheDefaultSchemesMatchedOverTheWholeUrl) {
  // The scope comes straight from the generated permission set under globalScopes key "opener", so
  // this test follows the app's configuration.
  auto set = larkmoor::generated::uiPermissionSet();
  ASSERT_TRUE(set) << set.error().message;
  const auto scope = set->globalScopes.find("opener");
  ASSERT_NE(scope, set->globalScopes.end());
  const std::vector<const Scope*> granted{&scope->second};
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b", true},
      {"http://x", true},
      {"mailto:a@b", true},
      {"tel:123", true},
      {"https://", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://x", false},
      {"HTTPS://x", false},   // the glob is case-sensitive
      {" https://x", false},  // the whole text must match
      {"xhttps://x", false},
      {"data:text/html,https://x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toolkit::scopeAllows(granted, "url", c.url), c.allowed) << '"' << c.url << '"';
  }
}

// Inside one scope a deny match overrides an allow match, and an empty list of scopes allows
// nothing.
TEST(OpenerScope, DenyWinsNoScopeAllowsNothingAndOtherMembersDoNotCount) {
  const Scope denying = urlScope({"https://*"}, {"https://evil.example/*"});
  EXPECT_TRUE(toolkit::scopeAllows({&denying}, "url", "https://good.example/"));
  EXPECT_FALSE(toolkit::scopeAllows({&denying}, "url", "https://evil.example/x"));
  // A deny list in a second scope still applies.
  const Scope denyOnly = urlScope({}, {"https://evil.example/*"});
  EXPECT_FALSE(toolkit::scopeAllows({&kDefaultUrls, &denyOnly}, "url", "https://evil.example/x"));

  EXPECT_FALSE(toolkit::scopeAllows({}, "url", "https://example.com/"));
  // The url patterns say nothing about paths, and malformed entries match nothing.
  EXPECT_FALSE(toolkit::scopeAllows({&kDefaultUrls}, "path", "https://example.com/"));
  Scope malformed;
  // The three entries are a bare string, a number under "url" and text starting with an unmatched
  // '['; none of them matches and none makes the check fail.
  malformed.allow = {json("https://*"), json({{"url", 5}}), json({{"url", "[https://*"}})};
  EXPECT_FALSE(toolkit::scopeAllows({&malformed}, "url", "https://example.com/"));
}

TEST(FileDialogArguments, ReadsEveryOption) {
  // Unknown members such as somethingElse are ignored, and filters keep their order and extension
  // lists as given.
  const json args = {
      {"options",
       {{"title", "Pick a model"},
        {"filters", json::array({{{"name", "Models"}, {"extensions", {"gguf", "bin"}}},
                                 {{"name", "All"}, {"extensions", {"*"}}}})},
        {"multiple", true},
        {"directory", false},
        {"defaultPath", "/srv/models"},
        {"recursive", true},
        {"canCreateDirectories", false},
        {"somethingElse", 1}}}};
  // The command name chooses save mode and appears in error messages.
  auto options = toolkit::fileDialogOptionsFrom(&args, "open");
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->title, "Pick a model");
  ASSERT_EQ(options->filters.size(), 2u);
  EXPECT_EQ(options->filters[0].name, "Models");
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"gguf", "bin"}));
  EXPECT_EQ(options->filters[1].extensions, (std::vector<std::string>{"*"}));
  EXPECT_TRUE(options->multiple);
  EXPECT_FALSE(options->directory);
  EXPECT_EQ(options->defaultPath, "/srv/models");
  EXPECT_TRUE(options->recursive);
  EXPECT_FALSE(options->canCreateDirectories);
  // save stays false because the command is open.
  EXPECT_FALSE(options->save);
}

TEST(FileDialogArguments, DefaultsForTheInterfacesCallAndForSave) {
  const json args = {{"options", {{"multiple", false}, {"directory", false}}}};
  auto open = toolkit::fileDialogOptionsFrom(&args, "open");
  ASSERT_TRUE(open) << open.error().message;
  EXPECT_FALSE(open->title);
  EXPECT_TRUE(open->filters.empty());
  EXPECT_FALSE(open->multiple);
  EXPECT_FALSE(open->directory);
  EXPECT_FALSE(open->defaultPath);
  // canCreateDirectories is true when absent, unlike the other flags, which default to false.
  EXPECT_TRUE(open->canCreateDirectories);
  EXPECT_FALSE(open->save);

  // Null members count as absent; a save dialog never picks several files or a folder.
  const json save = {{"options", {{"title", nullptr}, {"multiple", true}, {"directory", true}}}};
  auto saved = toolkit::fileDialogOptionsFrom(&save, "save");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(saved->save);
  EXPECT_FALSE(saved->title);
  EXPECT_FALSE(saved->multiple);
  EXPECT_FALSE(saved->directory);
}

// Args that are not an object, an array included, count as lacking options. Type errors name the
// member and the JSON type found, saying "number" where describeJsonValue says "integer". A filter
// with a missing name and one with a non-text extension both get the same message.
TEST(FileDialogArguments, RejectsMalformedArgumentsWithTheReason) {
  const std::string prefix = "invalid args `options` for command `open`: ";
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {json::object(), prefix + "command open missing required key options"},
      {json::array(), prefix + "command open missing required key options"},
      {{{"options", "x"}}, prefix + "expected an object, found string"},
      {{{"options", {{"multiple", "yes"}}}}, prefix + "`multiple` must be a boolean, found string"},
      {{{"options", {{"directory", 1}}}}, prefix + "`directory` must be a boolean, found number"},
      {{{"options", {{"title", false}}}}, prefix + "`title` must be a text, found boolean"},
      {{{"options", {{"defaultPath", json::array()}}}},
       prefix + "`defaultPath` must be a text, found array"},
      {{{"options", {{"filters", {{{"name", "A"}}}}}}},
       prefix + "`filters` must be a list of objects with a text `name` and a list of texts "
                "`extensions`"},
      {{{"options", {{"filters", {{{"name", "A"}, {"extensions", {1}}}}}}}},
       prefix + "`filters` must be a list of objects with a text `name` and a list of texts "
                "`extensions`"},
  };
  for (const auto& c : cases) {
    auto options = toolkit::fileDialogOptionsFrom(&c.args, "open");
    ASSERT_FALSE(options) << c.args.dump();
    EXPECT_EQ(options.error().message, c.error) << c.args.dump();
  }
  // A null args pointer means the call carried bytes rather than JSON, and it is rejected with the
  // command name in both places.
  auto bytes = toolkit::fileDialogOptionsFrom(nullptr, "save");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message,
            "invalid args `options` for command `save`: command save expected a value for key "
            "options but the IPC call used a bytes payload");
}

// Cancel and an empty selection both answer JSON null. A single-file dialog answers with the first
// path only, while a multiple one answers with the full list, even a list of one.
TEST(FileDialogAnswer, NullOnCancelOnePathOrAList) {
  FileDialogOptions single;
  FileDialogOptions multiple;
  multiple.multiple = true;
  const std::vector<std::string> two{"/a/one", "/a/two"};
  EXPECT_EQ(toolkit::fileDialogAnswer(single, std::nullopt), json(nullptr));
  EXPECT_EQ(toolkit::fileDialogAnswer(multiple, std::nullopt), json(nullptr));
  EXPECT_EQ(toolkit::fileDialogAnswer(single, std::vector<std::string>{}), json(nullptr));
  EXPECT_EQ(toolkit::fileDialogAnswer(single, two), json("/a/one"));
  EXPECT_EQ(toolkit::fileDialogAnswer(multiple, two), json(two));
  EXPECT_EQ(toolkit::fileDialogAnswer(multiple, std::vector<std::string>{"/a/one"}),
            json::array({"/a/one"}));
}

// The command name alone chooses the buttons: message gives Ok, ask gives YesNo and confirm gives
// OkCancel. The other members are read the same way for all three.
TEST(MessageDialogArguments, ButtonsByCommandAndTheOptionalMembers) {
  const json args = {{"message", "Delete?"},
                     {"title", "Files"},
                     {"kind", "warning"},
                     {"okLabel", "Delete"},
                     {"cancelLabel", "Keep"}};
  const struct {
    const char* command;
    MessageDialogOptions::Buttons buttons;
  } commands[] = {{"message", MessageDialogOptions::Buttons::Ok},
                  {"ask", MessageDialogOptions::Buttons::YesNo},
                  {"confirm", MessageDialogOptions::Buttons::OkCancel}};
  for (const auto& c : commands) {
    auto options = toolkit::messageDialogOptionsFrom(&args, c.command);
    ASSERT_TRUE(options) << c.command << ": " << options.error().message;
    EXPECT_EQ(options->buttons, c.buttons) << c.command;
    EXPECT_EQ(options->message, "Delete?");
    EXPECT_EQ(options->title, "Files");
    EXPECT_EQ(options->kind, MessageDialogOptions::Kind::Warning);
    EXPECT_EQ(options->okLabel, "Delete");
    EXPECT_EQ(options->cancelLabel, "Keep");
  }

  // An empty message is accepted, kind defaults to Info and title stays unset.
  const json plain = {{"message", ""}};
  auto options = toolkit::messageDialogOptionsFrom(&plain, "message");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->message, "");
  EXPECT_FALSE(options->title);
  EXPECT_EQ(options->kind, MessageDialogOptions::Kind::Info);
  for (const auto& [text, kind] : {std::pair{"info", MessageDialogOptions::Kind::Info},
                                   std::pair{"error", MessageDialogOptions::Kind::Error}}) {
    const json withKind = {{"message", "m"}, {"kind", text}};
    auto read = toolkit::messageDialogOptionsFrom(&withKind, "message");
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->kind, kind) << text;
  }
}

// Each error prefix names the offending member rather than options, and kind matching is
// case-sensitive, so "Warning" fails.
TEST(MessageDialogArguments, RejectsMalformedArgumentsWithTheReason) {
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {json::object(),
       "invalid args `message` for command `confirm`: command confirm missing required key "
       "message"},
      {{{"message", 5}},
       "invalid args `message` for command `confirm`: expected a text, found number"},
      {{{"message", "m"}, {"title", 1}},
       "invalid args `title` for command `confirm`: `title` must be a text, found number"},
      {{{"message", "m"}, {"kind", "Warning"}},
       "invalid args `kind` for command `confirm`: unknown kind \"Warning\", expected one of info, "
       "warning, error"},
      {{{"message", "m"}, {"okLabel", true}},
       "invalid args `okLabel` for command `confirm`: `okLabel` must be a text, found boolean"},
  };
  for (const auto& c : cases) {
    auto options = toolkit::messageDialogOptionsFrom(&c.args, "confirm");
    ASSERT_FALSE(options) << c.args.dump();
    EXPECT_EQ(options.error().message, c.error) << c.args.dump();
  }
  // As with the file dialog, a null pointer means a bytes payload and is rejected.
  auto bytes = toolkit::messageDialogOptionsFrom(nullptr, "message");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message,
            "invalid args `message` for command `message`: command message expected a value for "
            "key message but the IPC call used a bytes payload");
}

}  // namespace
