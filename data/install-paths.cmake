# Run by `cmake --install`, once the prefix is known (it may differ from the configured
# one): fills the installed folders' absolute paths into the desktop entry and the man page,
# written as each format quotes them, so that any prefix works, spaces and all.
#
# Set by the install code beforehand: ZV_SOURCE_DIR, ZV_OUTPUT_DIR, PROJECT_VERSION,
# ZV_RELEASE_DATE, ZV_APP_ID, ZV_BINARY_DIR_REL, ZV_DATA_DIR_REL.

# A desktop entry's Exec: a program path holding a reserved character goes in double
# quotes, with " ` $ \ escaped inside them; % is doubled; then the value's own escape
# doubles every backslash (the freedesktop.org rules for a desktop entry's Exec key).
function(desktop_exec path out)
  set(word "${path}")
  if(word MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" word "${word}")
    set(word "\"${word}\"")
  endif()
  string(REPLACE "%" "%%" word "${word}")
  string(REPLACE "\\" "\\\\" word "${word}")
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# A path as man page text that reads and copies as typed: groff's escape character and the
# double quote written as escapes, every hyphen as \- (a hyphen-minus), every space
# unbreakable (\ ), no hyphenation (\% in front); a long path may break after a slash (\:).
function(man_text path out)
  string(REPLACE "\\" "\\e" text "${path}")
  string(REPLACE "\"" "\\(dq" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE " " "\\ " text "${text}")
  string(REPLACE "/" "/\\:" text "${text}")
  set(${out} "\\%${text}" PARENT_SCOPE)
endfunction()

set(launcher "${CMAKE_INSTALL_PREFIX}/games/zolga-virade")
desktop_exec("${launcher}" ZV_EXEC)
configure_file("${ZV_SOURCE_DIR}/data/zolga-virade.desktop.in" "${ZV_OUTPUT_DIR}/${ZV_APP_ID}.desktop" @ONLY)

man_text("${launcher}" ZV_LAUNCHER)
man_text("${CMAKE_INSTALL_PREFIX}/${ZV_BINARY_DIR_REL}" ZV_BINARY_DIR)
man_text("${CMAKE_INSTALL_PREFIX}/${ZV_DATA_DIR_REL}" ZV_DATA_DIR)
configure_file("${ZV_SOURCE_DIR}/data/zolga-virade.6.in" "${ZV_OUTPUT_DIR}/zolga-virade.6" @ONLY)
