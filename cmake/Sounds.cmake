# --- The game's own sounds, generated from source into build/Sounds/. The generator is a
# library (src/soundgen/): this tool writes the files at build time, the browser page
# makes the same bytes at start-up.
add_library(zolga_soundgen STATIC ${ZV_SOUNDGEN_SOURCES})
target_include_directories(zolga_soundgen PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_executable(zolga-soundgen tools/soundgen.cpp)
target_link_libraries(zolga-soundgen PRIVATE zolga_soundgen)
# The files' names come from the game's one sound table.
file(READ ${PROJECT_SOURCE_DIR}/src/sound/SoundId.h ZV_SOUND_TABLE)
string(REGEX MATCH "kSoundNames\\[soundCount\\] = {[^}]*}" ZV_SOUND_TABLE "${ZV_SOUND_TABLE}")
string(REGEX MATCHALL "\"[a-z_]+\"" SOUND_NAMES "${ZV_SOUND_TABLE}")
string(REPLACE "\"" "" SOUND_NAMES "${SOUND_NAMES}")
list(LENGTH SOUND_NAMES ZV_SOUND_COUNT)
if(NOT ZV_SOUND_COUNT EQUAL 12)
  message(FATAL_ERROR "src/sound/SoundId.h: expected the twelve names of kSoundNames, read: ${SOUND_NAMES}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/sound/SoundId.h)
set(SOUND_FILES "")
foreach(name ${SOUND_NAMES})
  list(APPEND SOUND_FILES ${CMAKE_BINARY_DIR}/Sounds/${name}.wav)
endforeach()
add_custom_command(
  OUTPUT ${SOUND_FILES}
  COMMAND zolga-soundgen ${CMAKE_BINARY_DIR}/Sounds
  DEPENDS zolga-soundgen
  COMMENT "Generating the game's sounds into Sounds/")
add_custom_target(sounds ALL DEPENDS ${SOUND_FILES})


# The title's demo, a replay recorded by zolga-replaybot (README, "The title's demo"): the
# game reads it from the folder it runs in, beside Sounds/, so the build puts it there too.
set(ZV_DEMO_REPLAY ${PROJECT_SOURCE_DIR}/data/demo.zvr)
configure_file(${ZV_DEMO_REPLAY} ${CMAKE_BINARY_DIR}/demo.zvr COPYONLY)
