# systemd-analyze verify finds nothing to say of the watch's systemd unit,
# made from its template with the built program. Skipped where
# systemd-analyze is missing or cannot verify a plain unit (a container).
# Usage: cmake -DTEMPLATE=unit.in -DBINDIR=dir -DWORK_DIR=scratch -P unit_test.cmake
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(NOT SYSTEMD_ANALYZE)
  message("SKIPPED: no systemd-analyze")
  return()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

function(verify unit result)
  execute_process(COMMAND ${SYSTEMD_ANALYZE} verify --man=no "${unit}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(status EQUAL 0 AND out STREQUAL "")
    set(${result} "" PARENT_SCOPE)
  else()
    set(${result} "status ${status}:\n${out}" PARENT_SCOPE)
  endif()
endfunction()

file(WRITE "${WORK_DIR}/plain.service" "[Service]\nExecStart=${CMAKE_COMMAND} -E true\n")
verify("${WORK_DIR}/plain.service" plain)
if(NOT plain STREQUAL "")
  message("SKIPPED: systemd-analyze cannot verify a plain unit here, ${plain}")
  file(REMOVE_RECURSE "${WORK_DIR}")
  return()
endif()

configure_file("${TEMPLATE}" "${WORK_DIR}/ombrelta-site@.service" @ONLY)
verify("${WORK_DIR}/ombrelta-site@.service" said)
if(NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify ombrelta-site@.service: ${said}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
