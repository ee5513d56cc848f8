# The package's version (debian/changelog, first entry) is the project's version in
# CMakeLists.txt, the one place the version is set. The package is native (built from this
# repository, debian/ included), so its version carries no Debian revision.
#
# cmake -DVERSION=<project version> -DCHANGELOG=<debian/changelog> -P CheckVersion.cmake
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^zolga-virade \\(([^)]+)\\) ")
  message(FATAL_ERROR "the first line of ${CHANGELOG} is not a changelog entry: ${first}")
endif()
set(package_version "${CMAKE_MATCH_1}")
if(NOT package_version STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog is at ${package_version}; expected ${VERSION}, the version "
                      "set in CMakeLists.txt (a native package: no -revision)")
endif()
message(STATUS "debian/changelog ${package_version} agrees with the project version ${VERSION}")
