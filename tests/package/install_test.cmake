# cmake --install with DESTDIR into a scratch folder: the programs land in
# bin/, their manual pages in share/man/man1/, and the installed programs run.
# Usage: cmake -DBUILD_DIR=build -DWORK_DIR=scratch -P install_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/check_help.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(root "${WORK_DIR}/root")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
if(NOT EXISTS "${root}/usr/local/share/man/man1/ombrelta.1")
  message(FATAL_ERROR "the manual page was not installed:\n${out}")
endif()
check_help("${root}/usr/local/bin/ombrelta")
if(COPIES_MODULE)
  foreach(file share/man/man1/ombrelta-copies.1 share/man/man1/ombrelta-site.1 ${COPIES_MODULE})
    if(NOT EXISTS "${root}/usr/local/${file}")
      message(FATAL_ERROR "${file} was not installed:\n${out}")
    endif()
  endforeach()
  check_unit("${root}/usr/local/lib/systemd/system/ombrelta-site@.service" /usr/local/bin)
  check_copies("${root}/usr/local/bin/ombrelta-copies" "${WORK_DIR}/pictures")
  check_site("${root}/usr/local/bin/ombrelta-site" "${WORK_DIR}/tree")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
