# --- The game's own sounds, generated from source into build/Sounds/. The generator is a
# library (src/soundgen/): this tool writes the files at build time, the browser page
# makes the same bytes at start-up.
add_library(zolga_soundgen STATIC ${ZV_SOUNDGEN_SOURCES})
target_include_directories(zolga_soundgen PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_executable(zolga-soundgen tools/soundgen.cpp)
target_link_libraries(zolga-soundgen PRIVATE zolga_soundgen)
set(SOUND_NAMES player_shot player_exploded enemy_exploded bonus_life end_of_stage
    enemy_attack kamikaze_attack kamikaze_launched new_player opening game_over bgm)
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

