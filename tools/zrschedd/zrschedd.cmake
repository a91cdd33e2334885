# zrschedd, the scheduler service: a loop around the exported interface of
# libzrsched.so (it links the shared library, never its objects). It reads
# the engine's answers as the zrsched program does, with the program's own
# reading of them, so that `zrsched task list` shows what the service does.
file(GLOB ZRSCHEDD_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cc)
set(ZRSCHED_CLI_DIR ${CMAKE_CURRENT_LIST_DIR}/../zrsched)
add_executable(zrschedd ${ZRSCHEDD_SOURCES}
  ${ZRSCHED_CLI_DIR}/next_run.cc ${ZRSCHED_CLI_DIR}/time_text.cc ${ZRSCHED_CLI_DIR}/time_parsing.cc
  ${ZRSCHED_CLI_DIR}/text_split.cc ${ZRSCHED_CLI_DIR}/json_output.cc ${ZRSCHED_CLI_DIR}/display_text.cc)
target_include_directories(zrschedd PRIVATE ${ZRSCHED_CLI_DIR})
target_link_libraries(zrschedd PRIVATE zrsched zrsched_tool_common Threads::Threads)
target_compile_definitions(zrschedd PRIVATE ZRSCHED_VERSION="${PROJECT_VERSION}")
set_target_properties(zrschedd PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
  INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

install(TARGETS zrschedd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
# The systemd unit names the installed program, under the prefix that
# `cmake --install --prefix` may choose after configuring: it is made when
# installing.
install(CODE "
  set(ZRSCHEDD_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SBINDIR}/zrschedd\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/zrschedd.service.in\" \"${CMAKE_CURRENT_BINARY_DIR}/zrschedd.service\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/zrschedd.service\"
       DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
")
