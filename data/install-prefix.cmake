# Run by `cmake --install` before it writes anything. The desktop entry names the installed
# launcher by its absolute path on its one Exec line, which cannot hold a newline (a menu
# would run the wrong command): a prefix with one is refused, with nothing installed.
string(FIND "${CMAKE_INSTALL_PREFIX}" "\n" newline)
if(NOT newline EQUAL -1)
  message(FATAL_ERROR "zolga-virade: the install prefix \"${CMAKE_INSTALL_PREFIX}\" holds a newline, "
                      "which the desktop entry's Exec line cannot hold: choose a prefix without one")
endif()
