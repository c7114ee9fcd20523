# The version of this build and the time it stands for, run by the build at every build (cmake -P), as a commit
# changes both without a new configure:
#   the version   RELEASE.BUILD: the release the top project names (9.0.2) and the build number, which counts the
#                 commits of the history on from the last number given by hand (BASE, 2335), so that each commit's
#                 packages are an upgrade of the one before it;
#   the time      the commit's (SOURCE_DATE_EPOCH), so that packing one commit twice gives the same bytes.
# QV_BUILD_NUMBER and SOURCE_DATE_EPOCH in the environment take their places (a source tree without its history).
# Without either, a clone without its whole history (a shallow one, as CI clones may be) cannot count its commits: the
# build number is then 0, below every counted build's, so such a package never passes for a newer one, and the build
# says so. The files are written only when their contents change, so that nothing is built again for nothing.
#
# In: SOURCE_DIR, OUT_DIR, RELEASE, BASE, and the templates METAINFO_IN (AppStream metadata) and MAINTAINER.

find_program(git_program git)
set(commits "")
set(epoch "")
set(why "")
if(git_program AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --is-shallow-repository
                  OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(why "git cannot read its history")
  elseif(shallow STREQUAL "true")
    set(why "the clone is shallow (git fetch --unshallow fetches the rest)")
  else()
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-list --count HEAD OUTPUT_VARIABLE commits
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
else()
  set(why "the source tree has no git history")
endif()

if(DEFINED ENV{QV_BUILD_NUMBER})
  set(build "$ENV{QV_BUILD_NUMBER}")
  if(NOT build MATCHES "^[0-9]+$")
    message(FATAL_ERROR "QV_BUILD_NUMBER is no number: ${build}")
  endif()
elseif(commits MATCHES "^[0-9]+$")
  math(EXPR build "${BASE} + ${commits}")
else()
  set(build 0)
  message(WARNING "The build number is not known: ${why}. This build is numbered 0; QV_BUILD_NUMBER gives it one.")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  # A fixed time rather than the clock's: two builds of one tree still pack alike.
  set(epoch 0)
endif()

set(version ${RELEASE}.${build})
# The dates Debian's change log and AppStream's release want, in UTC.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(TIMESTAMP day "%a, %d %b %Y %H:%M:%S +0000" UTC)

file(CONFIGURE OUTPUT ${OUT_DIR}/QvProgramVersion.cpp
     CONTENT "// Made by the build (cmake/QvVersion.cmake).\nconst char* QvProgramVersion() { return \"${version}\"; }\n")
# What cpack reads (cmake/QvPackVersion.cmake).
file(CONFIGURE OUTPUT ${OUT_DIR}/version.cmake
     CONTENT "set(QV_PACKAGE_VERSION ${version})\nset(QV_SOURCE_DATE_EPOCH ${epoch})\n")
foreach(package quorvant quorvant-server)
  file(CONFIGURE OUTPUT ${OUT_DIR}/${package}/changelog CONTENT
"${package} (${version}) unstable; urgency=medium

  * Build ${build} of release ${RELEASE}.

 -- ${MAINTAINER}  ${day}
")
endforeach()
set(PROJECT_VERSION ${version})
set(QV_RELEASE_DATE ${date})
configure_file(${METAINFO_IN} ${OUT_DIR}/metainfo.xml @ONLY)
