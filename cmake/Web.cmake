# --- The browser page: the same game built to WebAssembly by Debian's emscripten, in
# its own configure (web/CMakeLists.txt under emcmake), then put together with the page
# and the favicon into ${ZV_WEB_DIR}. Not part of the default build: `make run` needs
# neither emscripten nor a browser. The generator and the page's WAV reader are tested
# natively (tests/soundgen/).
if(TARGET soundgen_tests)
  target_sources(soundgen_tests PRIVATE ${PROJECT_SOURCE_DIR}/web/alut/WavReader.cpp)
  target_include_directories(soundgen_tests PRIVATE ${PROJECT_SOURCE_DIR}/web/alut)
  target_link_libraries(soundgen_tests PRIVATE zolga_soundgen)
endif()

find_program(EMCMAKE emcmake)
# The page's script is written as modules by concern (web/page.js and web/page/): Debian's
# esbuild joins them into one script, so the page loads one file as it always has.
find_program(ESBUILD esbuild)
set(ZV_WEB_DIR ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the web target puts the page")
if(EMCMAKE AND ESBUILD)
  # The installed app's icons, from the same drawing as the desktop's.
  set(WEB_ICONS)
  foreach(size 192 512)
    set(png ${CMAKE_BINARY_DIR}/icons/web/icon-${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/web
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --background-color black --output ${png} ${ICON_SVG}
      DEPENDS ${ICON_SVG}
      COMMENT "Rendering the page's ${size}x${size} icon")
    list(APPEND WEB_ICONS ${png})
  endforeach()
  add_custom_target(web_icons DEPENDS ${WEB_ICONS})
  add_dependencies(web_icons icons)

  # Debian's emscripten runs its JavaScript steps on Node and needs Debian's Node modules.
  set(ZV_EMSCRIPTEN_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(ZV_WEB_BUILD ${CMAKE_BINARY_DIR}/web-build)
  set(WEB_PAGE_FILES index.html manifest.webmanifest)
  list(TRANSFORM WEB_PAGE_FILES PREPEND ${PROJECT_SOURCE_DIR}/web/)
  # The server's package serves this page from its own folder: an install of the
  # "server" component takes it, once the web target has built it.
  install(DIRECTORY ${ZV_WEB_DIR}/ DESTINATION share/zolga-virade-server/web COMPONENT server EXCLUDE_FROM_ALL)
  # The page's bytes are what a player waits for: its scripts are minified by Debian's terser
  # (names inside functions shortened, dead code dropped; the globals the page and the
  # browser tests call, Page and Module, keep their names) and its pictures recompressed
  # losslessly by optipng. Without the tools the page is the same, only larger.
  find_program(TERSER terser)
  find_program(OPTIPNG optipng)
  if(NOT TERSER OR NOT OPTIPNG)
    message(WARNING "terser or optipng is not installed: the page's scripts and pictures are copied as they are; "
                    "make web installs them")
  endif()
  set(WEB_SCRIPTS ${ZV_WEB_BUILD}/page.js ${PROJECT_SOURCE_DIR}/web/sounds.js ${ZV_WEB_BUILD}/zolga-virade.js)
  # Run from web/, so that the joined script names its modules alike from any build folder.
  set(WEB_SHRINK COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_SOURCE_DIR}/web
                         ${ESBUILD} page.js --bundle --format=iife --log-level=warning --outfile=${ZV_WEB_BUILD}/page.js)
  foreach(script ${WEB_SCRIPTS})
    get_filename_component(name ${script} NAME)
    # The game's script runs nearly all of its functions as it starts: a hint says so, and
    # Chromium compiles them while the script downloads rather than one by one on the page's
    # main thread.
    set(preamble)
    if(name STREQUAL "zolga-virade.js")
      set(preamble --format "preamble=\"//# allFunctionsCalledOnLoad\"")
    endif()
    if(TERSER)
      list(APPEND WEB_SHRINK COMMAND ${ZV_EMSCRIPTEN_ENV} ${TERSER} ${script} --compress --mangle ${preamble}
                                     --output ${ZV_WEB_DIR}/${name})
    else()
      list(APPEND WEB_SHRINK COMMAND ${CMAKE_COMMAND} -E copy ${script} ${ZV_WEB_DIR}/${name})
    endif()
  endforeach()
  if(OPTIPNG)
    list(APPEND WEB_SHRINK COMMAND ${OPTIPNG} -quiet -strip all ${ZV_WEB_DIR}/icon-192.png ${ZV_WEB_DIR}/icon-512.png
                                 ${ZV_WEB_DIR}/favicon.png ${ZV_WEB_DIR}/preview.png)
  endif()
  # The service worker is minified once stamped: its template is no JavaScript until then.
  set(WEB_SHRINK_SW)
  if(TERSER)
    set(WEB_SHRINK_SW COMMAND ${ZV_EMSCRIPTEN_ENV} ${TERSER} ${ZV_WEB_DIR}/sw.js --compress --mangle
                              --output ${ZV_WEB_BUILD}/sw.js
                      COMMAND ${CMAKE_COMMAND} -E copy ${ZV_WEB_BUILD}/sw.js ${ZV_WEB_DIR}/sw.js)
  endif()
  add_custom_target(web
    COMMAND ${ZV_EMSCRIPTEN_ENV} ${EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/web -B ${ZV_WEB_BUILD}
            -DCMAKE_BUILD_TYPE=Release -DZV_VERSION=${PROJECT_VERSION} > ${ZV_WEB_BUILD}.configure.log
    COMMAND ${ZV_EMSCRIPTEN_ENV} ${CMAKE_COMMAND} --build ${ZV_WEB_BUILD}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZV_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_FILES} ${ZV_WEB_BUILD}/zolga-virade.wasm
            ${ZV_WEB_BUILD}/soundgen.wasm ${WEB_ICONS} ${ZV_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ICON_SVG} ${ZV_WEB_DIR}/favicon.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/32x32/zolga-virade.png ${ZV_WEB_DIR}/favicon.png
    # The social preview: the game in play, as the README shows it.
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/play.png ${ZV_WEB_DIR}/preview.png
    ${WEB_SHRINK}
    # Last: the service worker, stamped with the fingerprint of every file above.
    COMMAND ${CMAKE_COMMAND} -DDIR=${ZV_WEB_DIR} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js
            -P ${PROJECT_SOURCE_DIR}/web/stamp.cmake
    ${WEB_SHRINK_SW}
    DEPENDS icons web_icons
    COMMENT "Building the browser page into ${ZV_WEB_DIR}"
    VERBATIM)
endif()

# The page's tests in a real browser (headless Chromium through Selenium), on the page the
# web target builds; that build is the fixture they share. Like the real-window tests they
# need tools a package build goes without.
if(BUILD_TESTING AND ZV_E2E_TESTS)
  if(EMCMAKE AND ESBUILD)
    add_test(NAME e2e_web_build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target web)
    set_tests_properties(e2e_web_build PROPERTIES FIXTURES_SETUP web_page TIMEOUT 900)
    file(GLOB WEB_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/test_*.py)
    foreach(script ${WEB_TESTS})
      get_filename_component(name ${script} NAME_WE)
      add_test(NAME e2e_web_${name} COMMAND /usr/bin/python3 ${script} ${ZV_WEB_DIR} ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e_web_${name} PROPERTIES FIXTURES_REQUIRED web_page TIMEOUT 300)
    endforeach()
    # A whole game played to GAME OVER, then watched again: longer than the others.
    set_tests_properties(e2e_web_test_page_table PROPERTIES TIMEOUT 420)
  else()
    message(WARNING "emscripten (emcmake) or esbuild is not installed: the browser page and its tests are left out; "
                    "make test and make web install them")
  endif()
endif()
