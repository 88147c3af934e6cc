// The `path` command family and the path rules behind it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class Plugin;

std::unique_ptr<Plugin> makePathFamily();

}  // namespace toolkit
