# Writes the page's service worker (sw.js) into DIR from the template TEMPLATE: its build
# fingerprint is the SHA-256 of every other file of the page, names and contents, so any
# change to any of them makes a new worker and a new cache; its file list is those files.
# Usage: cmake -DDIR=<page folder> -DTEMPLATE=<web/sw.js> -P stamp.cmake
file(GLOB names RELATIVE ${DIR} ${DIR}/*)
list(REMOVE_ITEM names sw.js)
list(SORT names)
set(fingerprint "")
set(quoted "")
foreach(name ${names})
  file(SHA256 ${DIR}/${name} hash)
  string(APPEND fingerprint "${name} ${hash}\n")
  list(APPEND quoted "\"${name}\"")
endforeach()
string(SHA256 ZV_BUILD "${fingerprint}")
string(SUBSTRING ${ZV_BUILD} 0 16 ZV_BUILD)
list(JOIN quoted ", " ZV_FILES)
configure_file(${TEMPLATE} ${DIR}/sw.js @ONLY)
