# The package's version (debian/changelog, first entry: VERSION-REVISION) agrees with the
# project's version in CMakeLists.txt, the one place the version is set.
#
# cmake -DVERSION=<project version> -DCHANGELOG=<debian/changelog> -P CheckVersion.cmake
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^zolga-virade \\(([^)]+)\\) ")
  message(FATAL_ERROR "the first line of ${CHANGELOG} is not a changelog entry: ${first}")
endif()
set(package_version "${CMAKE_MATCH_1}")
string(REGEX REPLACE "-[^-]+$" "" upstream "${package_version}")
if(NOT upstream STREQUAL VERSION OR upstream STREQUAL package_version)
  message(FATAL_ERROR "debian/changelog is at ${package_version}; expected ${VERSION}-<revision> "
                      "for the version ${VERSION} set in CMakeLists.txt")
endif()
message(STATUS "debian/changelog ${package_version} agrees with the project version ${VERSION}")
