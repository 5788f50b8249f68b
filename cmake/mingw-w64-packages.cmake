# Included after project() by the MinGW-w64 toolchain file.
#
# CLI11, toml++ and nlohmann-json are header-only, but their Debian package configs point
# at /usr/include, which must not reach the cross compiler (glibc's headers would shadow
# MinGW's). Their headers are copied into the build folder and served from there.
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

# Boost (Asio, Beast) for the dashboard: linked rather than copied, its headers are
# large; only its own folder reaches the cross compiler.
if(EXISTS /usr/include/boost AND NOT EXISTS ${_zelt_staged}/boost-include/boost)
  file(MAKE_DIRECTORY ${_zelt_staged}/boost-include)
  file(CREATE_LINK /usr/include/boost ${_zelt_staged}/boost-include/boost SYMBOLIC)
endif()
set(ZELT_BOOST_INCLUDE_DIR ${_zelt_staged}/boost-include CACHE PATH "Boost headers staged for the cross build" FORCE)

# toml++: src/recipe looks for its header where this puts it.
if(EXISTS /usr/include/toml++/toml.h)
  file(COPY /usr/include/toml++ DESTINATION ${_zelt_staged}/include)
  set(ZELT_TOMLPLUSPLUS_INCLUDE_DIR ${_zelt_staged}/include CACHE PATH "toml++ headers staged for the cross build" FORCE)
endif()

# nlohmann-json: every JSON line; find_package(nlohmann_json) finds this in place of Debian's config.
if(EXISTS /usr/include/nlohmann/json.hpp)
  file(COPY /usr/include/nlohmann DESTINATION ${_zelt_staged}/include)
  file(WRITE ${_zelt_staged}/nlohmann_json/nlohmann_jsonConfig.cmake
    "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
    "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
    "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_zelt_staged}/include\")\n"
    "endif()\n")
  set(nlohmann_json_DIR ${_zelt_staged}/nlohmann_json CACHE PATH "nlohmann-json headers staged for the cross build" FORCE)
endif()
