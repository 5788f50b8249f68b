# Included after project() by the MinGW-w64 toolchain file.
#
# CLI11 and toml++ are header-only, but their Debian package configs point at /usr/include,
# which must not reach the cross compiler (glibc's headers would shadow MinGW's). Their
# headers are copied into the build folder and served from there.
set(_zelt_staged ${CMAKE_BINARY_DIR}/cross-packages)
set(_zelt_cli11_headers /usr/include/CLI)
if(EXISTS ${_zelt_cli11_headers}/CLI.hpp)
  file(COPY ${_zelt_cli11_headers} DESTINATION ${_zelt_staged}/include)
  file(WRITE ${_zelt_staged}/CLI11/CLI11Config.cmake
    "if(NOT TARGET CLI11::CLI11)\n"
    "  add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
    "  set_target_properties(CLI11::CLI11 PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_zelt_staged}/include\")\n"
    "endif()\n")
  set(CLI11_DIR ${_zelt_staged}/CLI11 CACHE PATH "CLI11 headers staged for the cross build" FORCE)
endif()

# Boost (Asio, Beast) and nlohmann-json for the dashboard: linked rather than copied,
# Boost's headers are large; only their own folders reach the cross compiler.
foreach(_zelt_header_dir boost nlohmann)
  if(EXISTS /usr/include/${_zelt_header_dir} AND NOT EXISTS ${_zelt_staged}/include/${_zelt_header_dir})
    file(MAKE_DIRECTORY ${_zelt_staged}/include)
    file(CREATE_LINK /usr/include/${_zelt_header_dir} ${_zelt_staged}/include/${_zelt_header_dir} SYMBOLIC)
  endif()
endforeach()
set(ZELT_BOOST_INCLUDE_DIR ${_zelt_staged}/include CACHE PATH "Boost headers staged for the cross build" FORCE)
set(ZELT_NLOHMANN_JSON_INCLUDE_DIR ${_zelt_staged}/include CACHE PATH "nlohmann-json staged for the cross build" FORCE)

# toml++: src/cli/recipe looks for its header where this puts it.
if(EXISTS /usr/include/toml++/toml.h)
  file(COPY /usr/include/toml++ DESTINATION ${_zelt_staged}/include)
  set(ZELT_TOMLPLUSPLUS_INCLUDE_DIR ${_zelt_staged}/include CACHE PATH "toml++ headers staged for the cross build" FORCE)
endif()
