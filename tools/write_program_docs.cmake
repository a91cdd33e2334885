# Writes the manual page and the bash completion script that the zrsched
# program prints. Run with cmake -P, given PROGRAM, MAN_PAGE, COMPLETION and
# STATE_DIR (where the library it loads keeps its kernel objects).
file(MAKE_DIRECTORY ${STATE_DIR})
set(ENV{ZRSCHED_STATE_DIR} ${STATE_DIR})
foreach(pair "--man-page;${MAN_PAGE}" "--bash-completion;${COMPLETION}")
  list(GET pair 0 option)
  list(GET pair 1 output)
  execute_process(COMMAND ${PROGRAM} ${option} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${option} failed: ${status}")
  endif()
endforeach()
