# Runs every volute-sim example of README.md as written, under the locale
# given, and fails on the first that does not exit with 0.
#   cmake -DREADME=... -DVOLUTE_SIM=... -DWORK_DIR=... -DLOCALE=... -P readme_examples.cmake
# The examples are the lines of the README's sh blocks that start with
# build/cli/volute-sim; that path is replaced by the built program, and each
# example runs in WORK_DIR so that the files it writes land there, with a copy
# of the sample designs of docs/. The blocks' "mkdir -p FOLDER" lines make
# their folders there, and the examples may write nowhere else: the
# repository's root stays as it was.
foreach(var README VOLUTE_SIM WORK_DIR LOCALE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(STRINGS "${README}" lines ENCODING UTF-8)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# The examples name the sample design files as docs/….volute, from the
# repository's root.
get_filename_component(root "${README}" DIRECTORY)
file(GLOB designs "${root}/docs/*.volute")
file(COPY ${designs} DESTINATION "${WORK_DIR}/docs")

set(inBlock FALSE)
set(count 0)
set(madeFolders docs)
foreach(line IN LISTS lines)
  if(line MATCHES "^```")
    if(inBlock)
      set(inBlock FALSE)
    elseif(line MATCHES "^```sh")
      set(inBlock TRUE)
    endif()
    continue()
  endif()
  if(inBlock AND line MATCHES "^mkdir -p ([A-Za-z0-9_./-]+)$")
    file(MAKE_DIRECTORY "${WORK_DIR}/${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/.*$" "" top "${CMAKE_MATCH_1}")
    list(APPEND madeFolders "${top}")
    continue()
  endif()
  if(NOT inBlock OR NOT line MATCHES "^build/cli/volute-sim( |$)")
    continue()
  endif()
  # The comment after the command is for the reader.
  string(REGEX REPLACE "[ \t]+#.*$" "" command "${line}")
  string(REGEX REPLACE "^build/cli/volute-sim" "" arguments "${command}")
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${LOCALE} ${VOLUTE_SIM} ${arguments}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result
    OUTPUT_QUIET
    ERROR_VARIABLE errors
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "LC_ALL=${LOCALE} ${command}\n  exit: ${result}\n  ${errors}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no volute-sim example found in ${README}")
endif()
file(GLOB written RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(REMOVE_ITEM written ${madeFolders})
if(written)
  message(FATAL_ERROR "the examples wrote beside the folders they make: ${written}")
endif()
message(STATUS "${count} examples ran under LC_ALL=${LOCALE}")
