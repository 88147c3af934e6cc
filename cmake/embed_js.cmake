# Writes the given JavaScript files into a C++ source as raw string literals.
#   cmake -DOUT=<file.cpp> -DNAMESPACE=<ns> -DSCRIPTS=<function>=<path>,... -P embed_js.cmake
# Each function is declared as `std::string_view <ns>::<function>()`.
set(code "// Generated from the page scripts. Do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
string(REPLACE "," ";" SCRIPTS "${SCRIPTS}")
foreach(pair IN LISTS SCRIPTS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 function)
  list(GET parts 1 path)
  file(READ "${path}" source)
  string(FIND "${source}" ")js__\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter")
  endif()
  string(APPEND code "\nstd::string_view ${function}() {\n  return R\"js__(${source})js__\";\n}\n")
endforeach()
string(APPEND code "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}.tmp" "${code}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
