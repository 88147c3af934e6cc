// The program's own commands.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "toolkit/core/app.hpp"

namespace larkmoor {

// The command handler: takes the program's bare-named commands (`greet`)
// and returns whether it took the call.
bool dispatchCommand(toolkit::App& app, toolkit::Invocation& call);

// How a JSON reader describes a value of the wrong type: "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map".
std::string describeJsonValue(const nlohmann::json& value);

}  // namespace larkmoor
