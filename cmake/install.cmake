# What `cmake --install` puts in place: the shared library with its
# versioned SONAME, the public headers, the zrsched program, a CMake package
# (find_package(zrsched) gives zrsched::zrsched) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZRSCHED_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zrsched)

# The public headers are C++20; consumers of the package inherit that.
target_compile_features(zrsched INTERFACE cxx_std_20)

# The include directory comes from the target's INSTALL_INTERFACE alone.
install(TARGETS zrsched EXPORT zrschedTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zrsched
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
if(TARGET zrsched_cli)
  install(TARGETS zrsched_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT zrschedTargets NAMESPACE zrsched:: DESTINATION ${ZRSCHED_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zrschedConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/zrschedConfig.cmake
                              INSTALL_DESTINATION ${ZRSCHED_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zrschedConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zrschedConfig.cmake ${PROJECT_BINARY_DIR}/zrschedConfigVersion.cmake
        DESTINATION ${ZRSCHED_CMAKE_DIR})

# The pkg-config file names the prefix that the install is made into, which
# `cmake --install --prefix` may choose after configuring: the file is made
# in two steps, the prefix filled in when installing.
set(ZRSCHED_PC_PREFIX "@ZRSCHED_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zrsched.pc.in ${PROJECT_BINARY_DIR}/zrsched.pc.in @ONLY)
install(CODE "
  set(ZRSCHED_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/zrsched.pc.in\" \"${PROJECT_BINARY_DIR}/zrsched.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/zrsched.pc\"
       DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
")
