# The Debian package of both programs, made by CPack's DEB generator from
# the install rules of cmake/install_rules.cmake (everything under /usr):
#   cpack --config <build>/CPackConfig.cmake -B <folder>
# gives <folder>/pressling_<version>_<architecture>.deb, the version being the one
# of project(). scripts/make_release.sh builds it with the archives. The
# shared libraries the programs use (the C and C++ runtimes) become the
# package's dependencies through dpkg-shlibdeps.
if(WIN32 OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pressling)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PRESSLING_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "executable cruncher and firmware tool for an ARM handheld console")
# The extended description; CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pressling crunches GXB programs of the ARM handheld console (ARMv4T,
8 MB of RAM) into smaller self-unpacking FXE or GXB files, in three
formats (FXE0 for the fastest start, FXE2 by default, FXE3 for the
smallest files), and tests, lists and unpacks them on the host.
romsplice splits a firmware image of the console into its bios and menu
files, links them back and identifies known versions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
