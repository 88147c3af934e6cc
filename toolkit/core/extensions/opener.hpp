// The "opener" extension: hands URLs and files to the system's default
// handlers, as "plugin:opener|open_url", "open_path" and
// "reveal_item_in_dir". What may be opened is bounded by the opener's scope
// in the permission set: allow and deny lists of {"url": pattern} or
// {"path": pattern} entries, each pattern a glob over the whole text.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "../app.hpp"

namespace toolkit {

// True when `text` matches the `member` pattern ("url" or "path") of an
// allow entry of one of the scopes and of no deny entry. Entries without
// that member, or whose pattern does not compile, match nothing.
bool scopeAllows(const std::vector<const Scope*>& scopes, std::string_view member,
                 std::string_view text);

class OpenerExtension final : public Extension {
 public:
  // With `interceptLinks`, the page script hands clicks on links to other
  // origins (new-window links, or clicks with Ctrl or Shift) to open_url.
  explicit OpenerExtension(bool interceptLinks) : interceptLinks_(interceptLinks) {}
  [[nodiscard]] std::string_view name() const override { return "opener"; }
  bool invoke(App& app, std::string_view command, Invocation& call) override;
  [[nodiscard]] std::string pageScript() const override;

 private:
  bool interceptLinks_;
};

std::unique_ptr<Extension> openerExtension(bool interceptLinks);

}  // namespace toolkit
