# The Windows programs' version resources, the NSIS installer and the portable zip.
#   cmake --build build/win32 --target windows_packages

# zelt_add_version_resource(TARGET FILE_NAME DESCRIPTION)
function(zelt_add_version_resource target file_name description)
  set(ZELT_RC_FILE_NAME ${file_name})
  set(ZELT_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

zelt_add_version_resource(zelt-dl zelt-dl.exe "ZELT Download Tool command line")
set(_zelt_window_target "")
if(TARGET zelt-download-tool)
  set(_zelt_window_target zelt-download-tool)
  # A window that brings its own resource script keeps its own version block.
  get_target_property(_zelt_window_sources zelt-download-tool SOURCES)
  list(FILTER _zelt_window_sources INCLUDE REGEX "\\.rc$")
  if(NOT _zelt_window_sources)
    zelt_add_version_resource(zelt-download-tool zelt-download-tool.exe "ZELT Download Tool")
  endif()
endif()

find_program(ZELT_MAKENSIS makensis)
find_program(ZELT_RSVG_CONVERT rsvg-convert)
find_program(ZELT_IMAGEMAGICK_CONVERT convert)
if(NOT ZELT_MAKENSIS OR NOT ZELT_RSVG_CONVERT OR NOT ZELT_IMAGEMAGICK_CONVERT)
  message(STATUS "Windows packages: makensis, rsvg-convert or convert missing (scripts/setup.sh windows installs them)")
  return()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/ZeltIcons.cmake)
set(_zelt_out ${CMAKE_BINARY_DIR}/packages)
set(_zelt_icon ${CMAKE_CURRENT_BINARY_DIR}/${ZELT_APP_ID}.ico)
zelt_render_icon_pngs(${CMAKE_CURRENT_BINARY_DIR}/icons _zelt_pngs)
# Windows shows icons up to 256 px; the .ico keeps the usual sizes.
list(FILTER _zelt_pngs EXCLUDE REGEX "/(24|64|128)\\.png$")
add_custom_command(OUTPUT ${_zelt_icon}
  COMMAND ${ZELT_IMAGEMAGICK_CONVERT} ${_zelt_pngs} ${_zelt_icon}
  DEPENDS ${_zelt_pngs}
  COMMENT "Making the Windows icon"
  VERBATIM)

set(_zelt_setup ${_zelt_out}/zelt-download-tool-${PROJECT_VERSION}-win64-setup.exe)
set(_zelt_zip_name zelt-download-tool-${PROJECT_VERSION}-win64)
set(_zelt_zip ${_zelt_out}/${_zelt_zip_name}.zip)
set(_zelt_stage ${CMAKE_CURRENT_BINARY_DIR}/zip/${_zelt_zip_name})

# The programs as they ship: stripped copies (the build keeps its symbols for debugging).
set(_zelt_programs_dir ${CMAKE_CURRENT_BINARY_DIR}/programs)
set(_zelt_programs zelt-dl)
if(_zelt_window_target)
  list(APPEND _zelt_programs zelt-download-tool)
endif()
set(_zelt_shipped "")
set(_zelt_strip_steps "")
foreach(_zelt_program IN LISTS _zelt_programs)
  list(APPEND _zelt_shipped ${_zelt_programs_dir}/${_zelt_program}.exe)
  list(APPEND _zelt_strip_steps
    COMMAND ${CMAKE_STRIP} --strip-all -o ${_zelt_programs_dir}/${_zelt_program}.exe $<TARGET_FILE:${_zelt_program}>)
endforeach()
add_custom_command(OUTPUT ${_zelt_shipped}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zelt_programs_dir}
  ${_zelt_strip_steps}
  DEPENDS ${_zelt_programs}
  COMMENT "Stripping the Windows programs"
  VERBATIM)

set(_zelt_nsis_defines
  -DVERSION=${PROJECT_VERSION}
  -DOUTFILE=${_zelt_setup}
  -DDL_EXE=${_zelt_programs_dir}/zelt-dl.exe
  -DICON=${_zelt_icon}
  -DLICENSE_FILE=${PROJECT_SOURCE_DIR}/LICENSE
  -DREADME_FILE=${PROJECT_SOURCE_DIR}/README.md
  -DCHANGELOG_FILE=${PROJECT_SOURCE_DIR}/CHANGELOG.md
  -DDOCS_DIR=${PROJECT_SOURCE_DIR}/docs
  -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples)
# The user's manual, its pictures and the examples ship beside the README.
file(GLOB _zelt_pictures_list ${PROJECT_SOURCE_DIR}/docs/*.png)
file(GLOB _zelt_documents ${PROJECT_SOURCE_DIR}/docs/manual/* ${PROJECT_SOURCE_DIR}/docs/windows.md
  ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/examples/*)
if(_zelt_window_target)
  list(APPEND _zelt_nsis_defines -DWINDOW_EXE=${_zelt_programs_dir}/zelt-download-tool.exe)
endif()

add_custom_command(OUTPUT ${_zelt_setup}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zelt_out}
  COMMAND ${ZELT_MAKENSIS} -V2 -NOCD ${_zelt_nsis_defines} ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.nsi
  DEPENDS ${_zelt_shipped} ${_zelt_icon} ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.nsi
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${_zelt_documents}
  COMMENT "Building the Windows installer"
  VERBATIM)

# The zip: the programs and the documents in one folder, run from wherever it is unpacked.
add_custom_command(OUTPUT ${_zelt_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_zelt_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zelt_stage} ${_zelt_out}
  COMMAND ${CMAKE_COMMAND} -E copy ${_zelt_shipped} ${_zelt_stage}/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${_zelt_stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_zelt_stage}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/manual ${_zelt_stage}/docs/manual
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/windows.md ${_zelt_pictures_list} ${_zelt_stage}/docs/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples ${_zelt_stage}/examples
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_zelt_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip
    ${CMAKE_COMMAND} -E tar cf ${_zelt_zip} --format=zip ${_zelt_zip_name}
  DEPENDS ${_zelt_shipped} ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_zelt_documents}
  COMMENT "Building the portable zip"
  VERBATIM)

add_custom_target(windows_packages DEPENDS ${_zelt_setup} ${_zelt_zip})
