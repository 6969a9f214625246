# Every C++ file of the project is formatted as .clang-format says; with
# -DFIX=ON it formats them instead (scripts/format), so that the check and
# the formatting always cover the same files.
# Usage: cmake -DPROJECT_DIR=<root> -DCLANG_FORMAT=<program> [-DFIX=ON] -P format_test.cmake
#
# The files: in a git checkout, those git knows of (tracked, or new and not
# ignored) that match the patterns below; in a tree without git (a source
# tarball), the same patterns globbed, leaving out node_modules/.
cmake_minimum_required(VERSION 3.20)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found (Debian package clang-format; scripts/deps installs it)")
endif()
set(patterns src/*.h src/*.cc tests/*.h tests/*.cc fuzz/*.h fuzz/*.cc bench/*.h bench/*.cc)

get_filename_component(root "${PROJECT_DIR}" REALPATH)
find_program(GIT git)
set(top "")
if(GIT)
  execute_process(COMMAND ${GIT} rev-parse --show-toplevel WORKING_DIRECTORY ${root}
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
  endif()
endif()

set(files)
if(top STREQUAL root)
  # A git pathspec's * matches across folders, as GLOB_RECURSE does below.
  execute_process(COMMAND ${GIT} ls-files --cached --others --exclude-standard -- ${patterns}
    WORKING_DIRECTORY ${root} OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${root}")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  foreach(file IN LISTS listed)
    # A file deleted but not yet committed is still listed.
    if(NOT file STREQUAL "" AND EXISTS "${root}/${file}")
      list(APPEND files "${file}")
    endif()
  endforeach()
else()
  list(TRANSFORM patterns PREPEND "${root}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE found RELATIVE ${root} ${globs})
  list(FILTER found EXCLUDE REGEX "(^|/)node_modules/")
  set(files ${found})
endif()
list(REMOVE_DUPLICATES files)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no C++ file found in ${root}")
endif()

if(FIX)
  execute_process(COMMAND ${CLANG_FORMAT} -i --style=file ${files}
    WORKING_DIRECTORY ${root} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-format failed")
  endif()
  return()
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${files}
  WORKING_DIRECTORY ${root} ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Not formatted (run scripts/format):\n${report}")
endif()
