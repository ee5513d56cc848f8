# --- Installation, in Debian's layout for games (paths relative to the prefix). Players
# run games/zolga-virade, a launcher that starts the game from its data folder.
set(ZV_APP_ID org.zolgavirade.zolgavirade)
set(ZV_BINARY_DIR_REL lib/games/zolga-virade)
set(ZV_DATA_DIR_REL share/games/zolga-virade)

# The release date is written once, on the first entry of debian/changelog (the package is
# the release); the AppStream release and the man page take it from there, as YYYY-MM-DD.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog ZV_CHANGELOG_SIGNATURE REGEX "^ -- " LIMIT_COUNT 1)
if(NOT ZV_CHANGELOG_SIGNATURE MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "no release date on the first entry of debian/changelog: ${ZV_CHANGELOG_SIGNATURE}")
endif()
set(ZV_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND ZV_MONTHS ${CMAKE_MATCH_2} ZV_MONTH)
math(EXPR ZV_MONTH "${ZV_MONTH} + 1")
math(EXPR ZV_DAY "${CMAKE_MATCH_1}")
foreach(part ZV_MONTH ZV_DAY)
  string(LENGTH "${${part}}" digits)
  if(digits EQUAL 1)
    set(${part} "0${${part}}")
  endif()
endforeach()
set(ZV_RELEASE_DATE "${CMAKE_MATCH_3}-${ZV_MONTH}-${ZV_DAY}")

configure_file(data/zolga-virade.sh.in ${CMAKE_BINARY_DIR}/install/zolga-virade @ONLY)
configure_file(data/metainfo.xml.in ${CMAKE_BINARY_DIR}/install/${ZV_APP_ID}.metainfo.xml @ONLY)

# First, before anything is written: a prefix the desktop entry cannot name is refused.
install(SCRIPT data/install-prefix.cmake)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/zolga-virade DESTINATION games)
install(TARGETS zolga-virade RUNTIME DESTINATION ${ZV_BINARY_DIR_REL})
install(FILES ${SOUND_FILES} DESTINATION ${ZV_DATA_DIR_REL}/Sounds)
install(FILES ${ZV_DEMO_REPLAY} DESTINATION ${ZV_DATA_DIR_REL})
install(FILES ${ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps)
foreach(size ${ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zolga-virade.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/install/${ZV_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# The desktop entry and the man page name the installed files by their absolute paths (a
# menu does not search PREFIX/games), so they are written when the prefix is known: at
# install time (`cmake --install --prefix` may differ from the configured prefix).
install(CODE "
  set(ZV_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(ZV_OUTPUT_DIR \"${CMAKE_BINARY_DIR}/install\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(ZV_RELEASE_DATE \"${ZV_RELEASE_DATE}\")
  set(ZV_APP_ID \"${ZV_APP_ID}\")
  set(ZV_BINARY_DIR_REL \"${ZV_BINARY_DIR_REL}\")
  set(ZV_DATA_DIR_REL \"${ZV_DATA_DIR_REL}\")
  include(\"${PROJECT_SOURCE_DIR}/data/install-paths.cmake\")
")
install(FILES ${CMAKE_BINARY_DIR}/install/${ZV_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/install/zolga-virade.6 DESTINATION share/man/man6)
# The replay file type (.zvr), so that a file manager opens a replay with the game.
install(FILES data/zolga-virade-mime.xml DESTINATION share/mime/packages RENAME zolga-virade.xml)
# The README, with the pictures it shows beside it, where its links find them.
file(GLOB ZV_README_PICTURES ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.gif)
install(FILES README.md DESTINATION share/doc/zolga-virade)
install(FILES ${ZV_README_PICTURES} DESTINATION share/doc/zolga-virade/docs)
if(ZV_INSTALL_LICENSE)
  install(FILES LICENSE DESTINATION share/doc/zolga-virade)
endif()

