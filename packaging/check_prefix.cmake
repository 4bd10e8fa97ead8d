# SPDX-License-Identifier: MIT
# Read by cpack: packages install under /usr, and the paths in them (the multiarch library
# directory, those in the CMake package and in scaling.pc) come from the configured prefix.
if(NOT CPACK_BRESENHAM_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian packages are made from a build configured with "
                      "CMAKE_INSTALL_PREFIX=/usr (preset package), not "
                      "${CPACK_BRESENHAM_INSTALL_PREFIX}")
endif()
