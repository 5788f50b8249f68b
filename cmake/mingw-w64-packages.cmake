# Included after project() by the MinGW-w64 toolchain file.
#
# CLI11 is header-only, but its Debian package config points at /usr/include, which
# must not reach the cross compiler (glibc's headers would shadow MinGW's). Its headers
# are copied into the build folder and a small package config serves them from there.
set(_zelt_cli11_headers /usr/include/CLI)
if(EXISTS ${_zelt_cli11_headers}/CLI.hpp)
  set(_zelt_staged ${CMAKE_BINARY_DIR}/cross-packages)
  file(COPY ${_zelt_cli11_headers} DESTINATION ${_zelt_staged}/include)
  file(WRITE ${_zelt_staged}/CLI11/CLI11Config.cmake
    "if(NOT TARGET CLI11::CLI11)\n"
    "  add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
    "  set_target_properties(CLI11::CLI11 PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_zelt_staged}/include\")\n"
    "endif()\n")
  set(CLI11_DIR ${_zelt_staged}/CLI11 CACHE PATH "CLI11 headers staged for the cross build" FORCE)
endif()
