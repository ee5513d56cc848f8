# --- Tests.
include(CTest)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # Recording fake of the GL, GLU and GLUT calls the game makes.
  add_library(fakegl STATIC tests/fake/FakeGL.cpp)
  target_include_directories(fakegl PUBLIC ${PROJECT_SOURCE_DIR}/tests/fake)

  # Tests never read or write the player's own high score: the data folder is a scratch
  # one in the build tree (the real-window harness gives each game a fresh one of its own).
  set(ZV_TEST_DATA_HOME ${CMAKE_BINARY_DIR}/test-data-home)

  # The test programs that drive the game itself load its sounds once, on the null device.
  set(AREAS_WITH_SOUNDS actors session app)

  # One test program per folder of tests/ (text, app, actors, session, sound, ...). The
  # update's own tests (tests/update/) link the logic library alone: no GL, GLU, GLUT or AL.
  file(GLOB TEST_DIRS LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/*)
  foreach(dir ${TEST_DIRS})
    get_filename_component(area ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR area MATCHES "^(fake|support|e2e|server)$")
      continue()
    endif()
    file(GLOB area_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT area_sources)
      continue()
    endif()
    if(area IN_LIST AREAS_WITH_SOUNDS)
      list(APPEND area_sources ${PROJECT_SOURCE_DIR}/tests/support/SoundEnvironment.cpp)
    endif()
    add_executable(${area}_tests ${area_sources})
    if(area STREQUAL "update")
      target_link_libraries(${area}_tests PRIVATE zolga_logic GTest::gtest_main)
    else()
      target_link_libraries(${area}_tests PRIVATE zolga_app fakegl GTest::gmock GTest::gtest_main)
    endif()
    target_include_directories(${area}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(area STREQUAL "replay")
      # The replay's own CRC-32 is checked against zlib's.
      target_link_libraries(${area}_tests PRIVATE ZLIB::ZLIB)
    endif()
    target_compile_definitions(${area}_tests PRIVATE
      ZV_SOUNDGEN_PATH="$<TARGET_FILE:zolga-soundgen>"
      ZV_BUILD_DIR="${CMAKE_BINARY_DIR}"
      ZV_VERSION_EXPECTED="${PROJECT_VERSION}")
    add_dependencies(${area}_tests sounds)
    gtest_discover_tests(${area}_tests
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;XDG_DATA_HOME=${ZV_TEST_DATA_HOME}"
      DISCOVERY_TIMEOUT 60)
  endforeach()

  # Real-window tests: the real binary under Xvfb, driven with xdotool.
  set(E2E_TESTS "")
  if(ZV_E2E_TESTS)
    file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/test_*.py)
  endif()
  foreach(script ${E2E_TESTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e_${name}
      COMMAND /usr/bin/python3 ${script} $<TARGET_FILE:zolga-virade>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ALSOFT_DRIVERS=null;XDG_DATA_HOME=${ZV_TEST_DATA_HOME}"
      SKIP_RETURN_CODE 77)
  endforeach()

  # The installed files through Debian's validators, and the icons as drawn. Like the
  # real-window tests, they need tools a package build goes without.
  if(ZV_E2E_TESTS)
    add_test(NAME install_files
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/install/test_installed_files.py ${CMAKE_BINARY_DIR})
    set_tests_properties(install_files PROPERTIES TIMEOUT 300)
  endif()
  # The man page's sections and each option's paragraph, as man renders the page's source.
  if(ZV_E2E_TESTS)
    add_test(NAME install_man_page
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/install/test_man_page.py
              ${PROJECT_SOURCE_DIR}/data/zolga-virade.6.in)
  endif()
  # Both install from this build folder, which writes the installed desktop entry and man
  # page for each prefix in turn: one at a time.
  foreach(installing install_files e2e_test_installed)
    if(TEST ${installing})
      set_tests_properties(${installing} PROPERTIES RESOURCE_LOCK build_install)
    endif()
  endforeach()

  # Every include in every folder with code keeps the folder rules of ARCHITECTURE.md, and
  # the check itself reports breaches planted in a tree of its own (a package build may go
  # without Python).
  if(EXISTS /usr/bin/python3)
    add_test(NAME layout_includes
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/check-includes.py ${PROJECT_SOURCE_DIR})
    add_test(NAME layout_include_check
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/layout/test_include_check.py
              ${PROJECT_SOURCE_DIR}/tools/check-includes.py)
    # The rules the game, the page and the server share are written once (no copy of a value).
    add_test(NAME layout_rules_one_source
      COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/check-one-source.py ${PROJECT_SOURCE_DIR})
  endif()

  # make uninstall stays inside the prefix whatever its list says (no build or display needed).
  add_test(NAME install_uninstall COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/install/test_uninstall.py)

  # debian/changelog carries the version set at the top of this file.
  add_test(NAME install_version
    COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DCHANGELOG=${PROJECT_SOURCE_DIR}/debian/changelog
            -P ${PROJECT_SOURCE_DIR}/tests/install/CheckVersion.cmake)

  # The bot clears a stage on a slowed clock and may need more than one game on a busy machine.
  if(TEST e2e_test_stage)
    set_tests_properties(e2e_test_stage PROPERTIES TIMEOUT 960)
  endif()
  # Two whole games ranked by the real score server, which the test starts on 127.0.0.1.
  if(TEST e2e_test_world_table)
    set_property(TEST e2e_test_world_table APPEND PROPERTY ENVIRONMENT "ZV_SERVER=$<TARGET_FILE:zolga-virade-server>")
    set_tests_properties(e2e_test_world_table PROPERTIES TIMEOUT 600)
  endif()
  # Two whole games, each until the aliens take the ship three times.
  if(TEST e2e_test_high_score)
    set_tests_properties(e2e_test_high_score PROPERTIES TIMEOUT 420)
  endif()
endif()

# --- Benchmarks (Google Benchmark), against the fake GL so that they measure the game's own work.
find_package(benchmark QUIET)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
if(benchmark_FOUND AND BENCH_SOURCES AND BUILD_TESTING)
  add_executable(zolga-bench ${BENCH_SOURCES})
  target_link_libraries(zolga-bench PRIVATE zolga_app fakegl benchmark::benchmark_main)
endif()

# The shipped demo still plays true under the game's rules (README says how to record it again).
if(BUILD_TESTING)
  add_test(NAME demo_replay_verifies COMMAND zolga-virade --verify ${ZV_DEMO_REPLAY})
endif()
