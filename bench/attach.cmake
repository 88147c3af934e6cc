# Included right after project(larkmoor) by scripts/bench while the top-level
# CMakeLists.txt does not yet add bench/; the targets bench/ links are
# defined later in the top level, which CMake allows.
add_subdirectory("${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_BINARY_DIR}/bench")
