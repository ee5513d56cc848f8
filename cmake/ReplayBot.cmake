# --- The replay bot (tools/replaybot.cpp): the game played with no window, clock or sound,
# by a bot of ours (the title's demo, the verify and server benchmarks) or by random input
# (`make soak`, and its short run as a test). It is the game object that checks replays,
# with no drawing and the backend of a program with no window (zolga_check): no toolkit,
# GL or X, so it runs where there is no display. Built with everything, installed nowhere.
add_executable(zolga-replaybot ${ZV_REPLAYBOT_SOURCE})
target_link_libraries(zolga-replaybot PRIVATE zolga_check)
if(BUILD_TESTING)
  add_test(NAME soak_short COMMAND zolga-replaybot soak 20 1)
  set_tests_properties(soak_short PROPERTIES TIMEOUT 300 ENVIRONMENT "XDG_DATA_HOME=${ZV_TEST_DATA_HOME}")
endif()
