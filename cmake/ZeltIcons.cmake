# The application icon: one SVG, rendered to the PNG sizes the icon theme and the
# window use.
set(ZELT_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/icons/${ZELT_APP_ID}.svg)
set(ZELT_ICON_SIZES 16 24 32 48 64 128 256)

# zelt_render_icon_pngs(OUT_DIR OUTPUTS_VAR): rules that render the SVG into
# OUT_DIR/<size>.png, in the calling folder; OUTPUTS_VAR gets the files.
function(zelt_render_icon_pngs out_dir outputs_var)
  find_program(ZELT_RSVG_CONVERT rsvg-convert REQUIRED)
  set(outputs)
  foreach(size IN LISTS ZELT_ICON_SIZES)
    set(png ${out_dir}/${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${ZELT_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${ZELT_ICON_SVG}
      DEPENDS ${ZELT_ICON_SVG}
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND outputs ${png})
  endforeach()
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()
