# check_help(PROGRAM): runs an installed ombrelta with -? and checks that it
# prints the banner first and ends with exit status 1.
set(OMBRELTA_BANNER "Ombrelta ver 3.2 with slideshow - www.ombrelta.example/software")

function(check_help program)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} was not installed")
  endif()
  execute_process(COMMAND "${program}" -? OUTPUT_VARIABLE out RESULT_VARIABLE status)
  string(FIND "${out}" "\n" end)
  string(SUBSTRING "${out}" 0 ${end} first_line)
  if(NOT status EQUAL 1 OR NOT first_line STREQUAL OMBRELTA_BANNER)
    message(FATAL_ERROR "${program} -? gave status ${status} and the first line '${first_line}'")
  endif()
endfunction()

# check_copies(PROGRAM WORK_DIR): runs an installed ombrelta-copies with
# --help, then on a copy of COPIES_FIXTURE: it must find its image library
# and make the copy.
function(check_copies program work)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} was not installed")
  endif()
  execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "Usage: ombrelta-copies ")
    message(FATAL_ERROR "${program} --help gave status ${status} and:\n${out}")
  endif()
  get_filename_component(name "${COPIES_FIXTURE}" NAME)
  file(REMOVE_RECURSE "${work}")
  file(COPY "${COPIES_FIXTURE}" DESTINATION "${work}")
  execute_process(COMMAND "${program}" -q --copy small=h16 "${work}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${work}/small/${name}")
    message(FATAL_ERROR "${program} made no copy (status ${status}):\n${out}${err}")
  endif()
endfunction()

# check_site(PROGRAM WORK_DIR): runs an installed ombrelta-site with --help,
# then on a small tree without copies: it must find the ombrelta installed
# beside it and index both galleries.
function(check_site program work)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} was not installed")
  endif()
  execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "Usage: ombrelta-site " OR NOT out MATCHES "--no-copies")
    message(FATAL_ERROR "${program} --help gave status ${status} and:\n${out}")
  endif()
  file(REMOVE_RECURSE "${work}")
  file(WRITE "${work}/index.txt" "Top\r\n")
  file(WRITE "${work}/sub/index.txt" "Below\r\n")
  execute_process(COMMAND "${program}" --no-copies "${work}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${work}/sub/index.html")
    message(FATAL_ERROR "${program} indexed nothing (status ${status}):\n${out}${err}")
  endif()
  file(READ "${work}/index.html" page)
  if(NOT page MATCHES "<td>Below</td>")
    message(FATAL_ERROR "${program}: the table of ${work}/index.html lacks sub/index.html:\n${page}")
  endif()
endfunction()

# check_unit(UNIT BINDIR): the installed systemd unit of a watched tree
# starts the watch with the program installed in BINDIR.
function(check_unit unit bindir)
  if(NOT EXISTS "${unit}")
    message(FATAL_ERROR "${unit} was not installed")
  endif()
  file(READ "${unit}" text)
  if(NOT text MATCHES "\nExecStart=${bindir}/ombrelta-site --watch --quiet %f\n")
    message(FATAL_ERROR "${unit} does not start ${bindir}/ombrelta-site --watch:\n${text}")
  endif()
endfunction()
