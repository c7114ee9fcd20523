# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the version of the build packed, which the build worked
# out from the history (cmake/QvVersion.cmake), and the commit's time, which every file of the packages carries, so
# that one commit packs to the same bytes however often it is packed.
if(NOT EXISTS "${CPACK_QV_VERSION_FILE}")
  message(FATAL_ERROR "${CPACK_QV_VERSION_FILE} is missing: the build has not been built")
endif()
include("${CPACK_QV_VERSION_FILE}")
set(CPACK_PACKAGE_VERSION ${QV_PACKAGE_VERSION})
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${CPACK_QV_SERVER_DEPENDS}, quorvant (= ${QV_PACKAGE_VERSION})")
set(ENV{SOURCE_DATE_EPOCH} ${QV_SOURCE_DATE_EPOCH})
