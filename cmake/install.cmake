# What `cmake --install` puts in place: the shared library with its
# versioned SONAME, the public headers, the zrsched program, a CMake package
# (find_package(zrsched) gives zrsched::zrsched) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZRSCHED_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zrsched)

# The public headers are C++20; consumers of the package inherit that.
target_compile_features(zrsched INTERFACE cxx_std_20)

install(TARGETS zrsched EXPORT zrschedTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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

# The pkg-config file finds the prefix from its own place, so that an install
# with --prefix elsewhere still describes itself correctly.
file(RELATIVE_PATH ZRSCHED_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zrsched.pc.in ${PROJECT_BINARY_DIR}/zrsched.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zrsched.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
