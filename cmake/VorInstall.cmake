# Install rules of the engine, included by the top CMakeLists.txt.
#
#   <prefix>/lib/libvor.so*                    the shared library
#   <prefix>/include/vor/<folder>/*.h          every header of the library's
#                                              folders, so that their own
#                                              includes ("runtime/VorTypes.h")
#                                              resolve under include/vor
#   <prefix>/include/vor/Vor.h                 the application's headers in
#                                              one include, <vor/Vor.h>
#   <prefix>/lib/cmake/Vor/VorConfig.cmake     find_package(Vor), with its
#                       VorConfigVersion.cmake version file and the exported
#                       VorTargets.cmake       target Vor::vor
#   <prefix>/lib/pkgconfig/vor.pc              pkg-config --cflags --libs vor
#
# Both forms put include/ and include/vor on the include path: an
# application includes <vor/...>, the headers include each other by folder.
include(CMakePackageConfigHelpers)

set(VOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vor)

install(TARGETS vor EXPORT VorTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(dir ${VOR_SOURCE_DIRS})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/
          DESTINATION ${VOR_INSTALL_INCLUDEDIR}/${dir}
          FILES_MATCHING PATTERN "*.h")
endforeach()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/Vor.h DESTINATION ${VOR_INSTALL_INCLUDEDIR})

install(EXPORT VorTargets NAMESPACE Vor:: DESTINATION ${VOR_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/VorConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/VorConfig.cmake
                              INSTALL_DESTINATION ${VOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VorConfigVersion.cmake
                                 VERSION ${VOR_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VorConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VorConfigVersion.cmake
        DESTINATION ${VOR_INSTALL_CMAKEDIR})

# The pkg-config file names its prefix relative to its own folder
# (${pcfiledir}), like the CMake package, so that it holds wherever the
# install is made.
set(VOR_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VOR_PC_TO_PREFIX /prefix/${VOR_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" VOR_PC_TO_PREFIX "${VOR_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/vor.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vor.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vor.pc DESTINATION ${VOR_PC_DIR})
