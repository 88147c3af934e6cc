// The grants compiled into the executable, and the check.
#include <gtest/gtest.h>

#include <set>

#include "config/gen/generated.hpp"
#include "toolkit/core/permissions.hpp"

namespace {

using toolkit::CallOrigin;
using toolkit::GlobPattern;
using toolkit::PermissionGuard;

// The granted commands, written out here rather than read from the data.
std::set<std::string> expectedGrants() {
  std::set<std::string> names;
  // Builds each full name as "plugin:" + area + "|" + command; for example, area path with command
  // join gives plugin:path|join.
  auto add = [&](const char* area, std::initializer_list<const char*> commands) {
    for (const char* c : commands) names.insert(std::string("plugin:") + area + "|" + c);
  };
  add("path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
               "basename", "is_absolute"});
  add("event", {"listen", "unlisten", "emit", "emit_to"});
  add("window", {"get_all_windows",    "scale_factor",
                 "inner_position",     "outer_position",
                 "inner_size",         "outer_size",
                 "is_fullscreen",      "is_minimized",
                 "is_maximized",       "is_focused",
                 "is_decorated",       "is_resizable",
                 "is_maximizable",     "is_minimizable",
                 "is_closable",        "is_visible",
                 "is_enabled",         "title",
                 "current_monitor",    "primary_monitor",
                 "monitor_from_point", "available_monitors",
                 "cursor_position",    "theme",
                 "is_always_on_top",   "internal_toggle_maximize",
                 "start_dragging"});
  add("webview",
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  add("app", {"version", "name", "identifier", "toolkit_version"});
  add("image", {"new", "from_bytes", "from_path", "rgba", "size"});
  add("resources", {"close"});
  add("menu", {"new",
               "append",
               "prepend",
               "insert",
               "remove",
               "remove_at",
               "items",
               "get",
               "popup",
               "create_default",
               "set_as_app_menu",
               "set_as_window_menu",
               "text",
               "set_text",
               "is_enabled",
               "set_enabled",
               "set_accelerator",
               "set_as_windows_menu_for_nsapp",
               "set_as_help_menu_for_nsapp",
               "is_checked",
               "set_checked",
               "set_icon"});
  add("tray",
      {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
       "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"});
  add("opener", {"open_url", "reveal_item_in_dir"});
  add("dialog", {"ask", "confirm", "message", "save", "open"});
  // The areas add up to 93: path 8, event 4, window 27, webview 4, app 4, image 5, resources 1,
  // menu 22, tray 11, opener 2, dialog 5. Because this is a set, a repeated name would lower the
  // count.
  return names;
}

// kLocal is a page on the app's own scheme. kRemote is an outside https page, used to show that
// grants bound to the local origin refuse it.
const CallOrigin kLocal{CallOrigin::Kind::Local, "larkmoor://localhost/"};
const CallOrigin kRemote{CallOrigin::Kind::Remote, "https://example.com/"};

// Every granted command must have exactly one entry: local origin, the single window pattern
// "main", no webview patterns and no scope key. Nothing is denied, there are no per-command
// scopes, and program commands are not guarded by the set.
TEST(Permissions, GrantExactlyTheNinetyThreeCommandsToWindowMain) {
  auto set = larkmoor::generated::uiPermissionSet();
  ASSERT_TRUE(set) << set.error().message;
  std::set<std::string> granted;
  for (const auto& [name, entries] : set->allowed) {
    granted.insert(name);
    ASSERT_EQ(entries.size(), 1u) << name;
    EXPECT_EQ(entries[0].originKind, CallOrigin::Kind::Local) << name;
    ASSERT_EQ(entries[0].windows.size(), 1u);
    EXPECT_EQ(entries[0].windows[0].text(), "main");
    EXPECT_TRUE(entries[0].webviews.empty());
    EXPECT_FALSE(entries[0].scopeKey);
  }
  EXPECT_EQ(granted.size(), 93u);
  EXPECT_EQ(granted, expectedGrants());
  EXPECT_TRUE(set->denied.empty());
  EXPECT_TRUE(set->commandScopes.empty());
  EXPECT_FALSE(set->guardsProgramCommands);
}

TEST(Permissions, OpenerScopeAllowsTheFourUrlPatterns) {
  auto set = larkmoor::generated::uiPermissionSet();
  ASSERT_TRUE(set);
  ASSERT_EQ(set->globalScopes.size(), 1u);
  // at throws if opener is missing, which fails the test here instead of reading an empty scope.
  const auto& scope = set->globalScopes.at("opener");
  // Four allow patterns, compared in this order, one per URL scheme prefix; the deny list stays
  // empty.
  const std::vector<nlohmann::json> expected{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(scope.allow, expected);
  EXPECT_TRUE(scope.deny.empty());
}

TEST(Permissions, CheckAllowsOnlyWindowMainOnTheAppOrigin) {
  auto set = larkmoor::generated::uiPermissionSet();
  ASSERT_TRUE(set);
  // The set is moved into the guard, so it is not read again after this line.
  PermissionGuard guard(std::move(*set));
  struct Case {
    const char* command;
    const char* window;
    CallOrigin origin;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:dialog|open", "main", kLocal, true},
      {"plugin:window|start_dragging", "main", kLocal, true},
      {"plugin:window|internal_toggle_maximize", "main", kLocal, true},
      {"plugin:opener|open_url", "main", kLocal, true},
      {"plugin:window|close", "main", kLocal, false},
      {"plugin:window|set_title", "main", kLocal, false},
      {"plugin:webview|create_webview_window", "main", kLocal, false},
      {"plugin:opener|open_path", "main", kLocal, false},
      {"plugin:nothing|here", "main", kLocal, false},
      {"plugin:dialog|OPEN", "main", kLocal, false},
      {"greet", "main", kLocal, false},  // program commands are outside the set
      {"plugin:dialog|open", "main", kRemote, false},
      {"plugin:dialog|open", "settings", kLocal, false},
      {"plugin:dialog|open", "main2", kLocal, false},
      {"plugin:dialog|open", "", kLocal, false},
  };
  for (const auto& c : cases) {
    // The window label is passed as both the window and the webview label. A grant bound to "main"
    // accepts neither another name, nor one that only starts with main, nor an empty label. An
    // allowed result holds exactly the one matching entry.
    auto result = guard.check(c.command, c.window, c.window, c.origin);
    EXPECT_EQ(result.has_value(), c.allowed) << c.command << " from " << c.window;
    if (result) {
      EXPECT_EQ(result->size(), 1u);
    }
  }
  // Only opener has a global scope; an area without one gives null.
  EXPECT_NE(guard.globalScope("opener"), nullptr);
  EXPECT_EQ(guard.globalScope("dialog"), nullptr);
}

// Hand-built set: x is granted locally to window main and remotely to any webview from pages under
// one https prefix. y is granted locally and also denied with the same entry.
TEST(Permissions, DeniedEntriesWinAndRemoteEntriesMatchTheirUrl) {
  auto main = GlobPattern::compile("main");
  auto any = GlobPattern::compile("*");
  auto remote = GlobPattern::compile("https://docs.example.com/*");
  ASSERT_TRUE(main && any && remote);
  toolkit::UiPermissionSet set;
  toolkit::AllowedCommandEntry local{CallOrigin::Kind::Local, std::nullopt, {*main}, {}, {}};
  toolkit::AllowedCommandEntry web{CallOrigin::Kind::Remote, *remote, {}, {*any}, {}};
  set.allowed["plugin:a|x"] = {local, web};
  set.allowed["plugin:a|y"] = {local};
  set.denied["plugin:a|y"] = {local};
  PermissionGuard guard(std::move(set));
  // The denied entry overrides the identical allowed one, so y is refused even from window main on
  // the local origin.
  EXPECT_FALSE(guard.check("plugin:a|y", "main", "main", kLocal));
  // Window "other" matches no local entry. The remote entry matches because its webview pattern
  // "*" accepts "view" and its URL pattern accepts the page, so it is the only entry returned.
  auto fromDocs = guard.check("plugin:a|x", "other", "view",
                              {CallOrigin::Kind::Remote, "https://docs.example.com/page"});
  ASSERT_TRUE(fromDocs);
  EXPECT_EQ(fromDocs->size(), 1u);
  EXPECT_EQ((*fromDocs)[0].originKind, CallOrigin::Kind::Remote);
  // The same call from a page outside the URL pattern is refused.
  EXPECT_FALSE(guard.check("plugin:a|x", "other", "view",
                           {CallOrigin::Kind::Remote, "https://evil.example.com/"}));
}

// A pattern must match the whole text, with case counted. * spans any run, including none; ?
// matches one character; brackets give a class that ! negates; a backslash makes the next
// character literal.
TEST(Glob, MatchesWholeTexts) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"https://*", "https://example.com/a?b#c", true},
      {"https://*", "https://", true},
      {"https://*", "http://example.com", false},
      {"http://*", "https://example.com", false},
      {"mailto:*", "mailto:someone@example.com", true},
      {"tel:*", "tel:+123", true},
      {"https://*", "javascript:alert(1)//https://", false},
      {"http://*", "file:///etc/passwd", false},
      {"*", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"win-?", "win-1", true},
      {"win-?", "win-12", false},
      {"win-[0-9]", "win-7", true},
      {"win-[!0-9]", "win-7", false},
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
  };
  for (const auto& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
  // Compiling fails on an unclosed bracket and on a trailing backslash with nothing to escape.
  EXPECT_FALSE(GlobPattern::compile("a["));
  EXPECT_FALSE(GlobPattern::compile("a\\"));
}

}  // namespace
