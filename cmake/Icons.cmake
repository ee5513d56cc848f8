# --- The icon: an SVG drawn from the game's own outline tables, and PNGs rendered from it.
add_executable(zolga-icongen tools/icongen.cpp)
target_include_directories(zolga-icongen PRIVATE ${PROJECT_SOURCE_DIR}/src)
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed to render the icon")
endif()
set(ICON_SVG ${CMAKE_BINARY_DIR}/icons/zolga-virade.svg)
set(ICON_SIZES 16 32 48 64 128 256)
add_custom_command(
  OUTPUT ${ICON_SVG}
  COMMAND zolga-icongen ${ICON_SVG}
  DEPENDS zolga-icongen
  COMMENT "Drawing the icon")
set(ICON_FILES ${ICON_SVG})
foreach(size ${ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zolga-virade.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${ICON_SVG}
    DEPENDS ${ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon")
  list(APPEND ICON_FILES ${png})
endforeach()
add_custom_target(icons ALL DEPENDS ${ICON_FILES})

