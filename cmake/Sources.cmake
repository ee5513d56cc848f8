# The one list of the game's sources, by library. The desktop build (CMakeLists.txt), the
# page's build (web/CMakeLists.txt) and the page benchmark (bench/web_bench.py, which runs
# this file as a script: `cmake -DZV_PRINT=logic;draw -P cmake/Sources.cmake`) all take
# their sources from here. ZV_ROOT is the source tree's top.
if(NOT ZV_ROOT)
  get_filename_component(ZV_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
# A configured build globs again when it builds; a script (the page benchmark) has no build
# to do that for, and CMake refuses the flag there.
if(CMAKE_SCRIPT_MODE_FILE)
  set(ZV_GLOB "")
else()
  set(ZV_GLOB CONFIGURE_DEPENDS)
endif()

# What makes a game play the same on every build: random numbers, state hash, rules version.
file(GLOB ZV_RULES_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/rules/*.cpp)
# The game's logic: the frame, the actors, the session, text layout, and the rules above.
# No GL, GLU, GLUT or AL.
file(GLOB ZV_LOGIC_SOURCES ${ZV_GLOB}
  ${ZV_ROOT}/src/core/*.cpp ${ZV_ROOT}/src/actors/*.cpp ${ZV_ROOT}/src/session/*.cpp ${ZV_ROOT}/src/text/*.cpp)
list(APPEND ZV_LOGIC_SOURCES ${ZV_RULES_SOURCES})
# The replay files: plain C++ with no library, the same in both builds.
file(GLOB ZV_REPLAY_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/replay/*.cpp)
# The replay reader under libFuzzer (fuzz/CMakeLists.txt, `make fuzz`): the replay files and
# the rules they name, nothing else of the game.
set(ZV_FUZZ_SOURCES ${ZV_REPLAY_SOURCES} ${ZV_RULES_SOURCES})
# Drawing what the logic leaves, with GL.
file(GLOB ZV_DRAW_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/draw/*.cpp)
# The sound bank on OpenAL and ALUT.
file(GLOB ZV_SOUND_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/sound/*.cpp)
# The sound generator: the desktop's build tool writes the files, the page runs it at start-up.
file(GLOB ZV_SOUNDGEN_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/soundgen/*.cpp)
# What a recorded game is verified with: the game object (with its recorder and the title's demo), its
# screens and pad table, the replay player and the verifier, the check of a game as it is
# played (LiveCheck), all drawing nothing.
set(ZV_CHECK_SOURCES
  ${ZV_ROOT}/src/app/Game.cpp ${ZV_ROOT}/src/app/GameInput.cpp ${ZV_ROOT}/src/app/Recorder.cpp ${ZV_ROOT}/src/app/Gamepad.cpp
  ${ZV_ROOT}/src/app/ScreenList.cpp
  ${ZV_ROOT}/src/app/ReplayPlayer.cpp ${ZV_ROOT}/src/app/Verify.cpp ${ZV_ROOT}/src/app/Demo.cpp
  ${ZV_ROOT}/src/app/FrameDriver.cpp ${ZV_ROOT}/src/app/LiveCheck.cpp)
# What a recorded game is played back with, window or none: the above and their drawing.
set(ZV_PLAYBACK_SOURCES ${ZV_CHECK_SOURCES} ${ZV_ROOT}/src/app/Drawing.cpp)
# The program on every target: the above, options, the shell, and watching a replay.
set(ZV_APP_SOURCES ${ZV_PLAYBACK_SOURCES}
  ${ZV_ROOT}/src/app/CommandLine.cpp ${ZV_ROOT}/src/app/Shell.cpp ${ZV_ROOT}/src/app/Watch.cpp)
set(ZV_MAIN_SOURCE ${ZV_ROOT}/src/app/main.cpp)
# The replay bot (cmake/ReplayBot.cmake): the game played by a bot or by random input, with
# no window, sound or storage.
set(ZV_REPLAYBOT_SOURCE ${ZV_ROOT}/tools/replaybot.cpp)
# What only the desktop has: its platform backend and the high-score file.
file(GLOB ZV_DESKTOP_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/platform/desktop/*.cpp ${ZV_ROOT}/src/store/*.cpp)
# What only the page has: its platform backend and the page's calls into the game.
file(GLOB ZV_WEB_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/platform/web/*.cpp)
list(APPEND ZV_WEB_SOURCES ${ZV_ROOT}/src/app/WebExports.cpp)
# A program with no window, sound or storage (the page's verifier under Node): its backend.
file(GLOB ZV_HEADLESS_SOURCES ${ZV_GLOB} ${ZV_ROOT}/src/platform/headless/*.cpp)

if(ZV_PRINT)
  set(printed "")
  foreach(part ${ZV_PRINT})
    string(TOUPPER ${part} part)
    list(APPEND printed ${ZV_${part}_SOURCES})
  endforeach()
  string(REPLACE ";" "\n" printed "${printed}")
  message("${printed}")
endif()
