# Every C++ file of the project is formatted as .clang-format says.
# Usage: cmake -DPROJECT_DIR=<root> -DCLANG_FORMAT=<program> -P format_test.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found (Debian package clang-format; scripts/deps installs it)")
endif()
file(GLOB_RECURSE files ${PROJECT_DIR}/src/*.h ${PROJECT_DIR}/src/*.cc
  ${PROJECT_DIR}/tests/*.h ${PROJECT_DIR}/tests/*.cc ${PROJECT_DIR}/fuzz/*.cc
  ${PROJECT_DIR}/fuzz/*.h ${PROJECT_DIR}/bench/*.cc ${PROJECT_DIR}/bench/*.h)
list(FILTER files EXCLUDE REGEX "/node_modules/")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${files}
  WORKING_DIRECTORY ${PROJECT_DIR} ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Not formatted (run scripts/format):\n${report}")
endif()
