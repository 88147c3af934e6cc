/*
 * Answers the program's own commands. dispatchCommand takes only greet and leaves every other name
 * to the caller by returning false. greet checks its JSON arguments and then resolves or rejects
 * through the call's responder. describeJsonValue supplies the type wording that greet's rejection
 * quotes.
 */
#include "commands.hpp"

namespace larkmoor {
namespace {

using nlohmann::json;

constexpr const char* kNativeSide = "C++";

// The `greet` command: "Hello, <name>! You've been greeted from C++!".
void greet(toolkit::Invocation& call) {
  const std::string prefix = "invalid args `name` for command `greet`: ";
  const json* args = call.args();
  if (args == nullptr) {
    call.responder.reject(prefix +
                          "command greet expected a value for key name but the IPC call used a "
                          "bytes payload");
    return;
  }
  if (!args->is_object() || !args->contains("name")) {
    call.responder.reject(prefix + "command greet missing required key name");
    return;
  }
  // The contains check above has to come first, because const operator[] on a missing key is
  // undefined in nlohmann::json.
  const json& name = (*args)["name"];
  if (!name.is_string()) {
    call.responder.reject(prefix + "invalid type: " + describeJsonValue(name) +
                          ", expected a borrowed string");
    return;
  }
  call.responder.resolve("Hello, " + name.get<std::string>() + "! You've been greeted from " +
                         kNativeSide + "!");
}

}  // namespace

std::string describeJsonValue(const json& value) {
  switch (value.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float: {
      std::string text = value.dump();
      // A dump with no point, exponent or 'n' gets ".0" appended, so a dump such as "2" reads
      // "floating point `2.0`", while "1.5" stays as it is.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return "floating point `" + text + "`";
    }
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::null:
      return "null";
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::string:
      // dump keeps the quotes, so the text ab reads string "ab".
      return "string " + value.dump();
    default:
      return "unexpected value";
  }
}

bool dispatchCommand(toolkit::App& /*app*/, toolkit::Invocation& call) {
  if (call.command != "greet") return false;
  greet(call);
  return true;
}

}  // namespace larkmoor
