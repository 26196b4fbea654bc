# version.cmake — the version of the source tree, the one home of that rule.
# The release commit says the last release's version (packaging/release);
# any later commit says how far past it it is and which it is:
# 1.1.0+git5.abc1234 is five commits after 1.1.0. A tree with no git (the
# tarball) takes the version dist.sh recorded in it (packaging/version).
#
# include()d before project(): sets PIMBLY_RELEASE and PIMBLY_RELEASE_DATE
# (the last release), PIMBLY_VERSION and PIMBLY_VERSION_DATE (this tree's,
# the date of its commit), and PIMBLY_VERSION_DEPENDS (the files whose change
# means another version). Run as a script it prints them for a shell:
#   cmake -DSOURCE_DIR=DIR -P cmake/version.cmake
#   version=1.1.0+git5.abc1234 date=2026-12-25 release=1.1.0 release_date=2026-12-24

if(CMAKE_SCRIPT_MODE_FILE AND NOT DEFINED PIMBLY_SOURCE)
  set(PIMBLY_SOURCE "${SOURCE_DIR}")
elseif(NOT DEFINED PIMBLY_SOURCE)
  set(PIMBLY_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}")
endif()
file(REAL_PATH "${PIMBLY_SOURCE}" PIMBLY_SOURCE)
set(HASH_LENGTH 7)  # the commit in a later version's name

file(STRINGS "${PIMBLY_SOURCE}/packaging/release" release_line REGEX "^[0-9]")
if(NOT release_line MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+) ([0-9]+-[0-9]+-[0-9]+)( ([0-9a-f]+))?$")
  message(FATAL_ERROR "packaging/release: no \"VERSION DATE\" line")
endif()
set(PIMBLY_RELEASE ${CMAKE_MATCH_1})
set(PIMBLY_RELEASE_DATE ${CMAKE_MATCH_2})
set(release_commit "${CMAKE_MATCH_4}")
set(PIMBLY_VERSION_DEPENDS "${PIMBLY_SOURCE}/packaging/release")

function(pimbly_git out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 "${PIMBLY_GIT}" -C "${PIMBLY_SOURCE}" ${ARGN}
    OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Git's word counts only where this tree is the top of its own checkout, not
# a tarball unpacked inside someone else's.
find_program(PIMBLY_GIT git)
set(top "")
if(PIMBLY_GIT)
  pimbly_git(top rev-parse --show-toplevel)
  if(top)
    file(REAL_PATH "${top}" top)
  endif()
endif()

if(top STREQUAL PIMBLY_SOURCE)
  pimbly_git(head rev-parse HEAD)
  string(SUBSTRING "${head}" 0 ${HASH_LENGTH} short)
  pimbly_git(PIMBLY_VERSION_DATE log -1 --format=%cd --date=format-local:%Y-%m-%d HEAD)
  if(NOT release_commit)
    pimbly_git(release_commit log -1 --format=%H -- packaging/release)
  endif()
  pimbly_git(shallow rev-parse --is-shallow-repository)
  set(count "")
  if(release_commit AND NOT shallow STREQUAL "true")
    pimbly_git(count rev-list --count ${release_commit}..HEAD)
  endif()
  if(count STREQUAL "0")
    set(PIMBLY_VERSION ${PIMBLY_RELEASE})
    set(PIMBLY_VERSION_DATE ${PIMBLY_RELEASE_DATE})
  else()
    # With no history back to the release (a shallow clone) the count is
    # unknown; the commit alone still tells trees apart.
    set(PIMBLY_VERSION "${PIMBLY_RELEASE}+git${count}.${short}")
  endif()
  # A commit or a checkout moves HEAD or the branch it names.
  pimbly_git(git_files rev-parse --path-format=absolute --git-path HEAD --git-path packed-refs)
  pimbly_git(branch symbolic-ref -q HEAD)
  if(branch)
    pimbly_git(ref rev-parse --path-format=absolute --git-path ${branch})
    list(APPEND git_files "${ref}")
  endif()
  string(REPLACE "\n" ";" git_files "${git_files}")
  foreach(f IN LISTS git_files)
    if(EXISTS "${f}")
      list(APPEND PIMBLY_VERSION_DEPENDS "${f}")
    endif()
  endforeach()
elseif(EXISTS "${PIMBLY_SOURCE}/packaging/version")
  file(STRINGS "${PIMBLY_SOURCE}/packaging/version" recorded LIMIT_COUNT 1)
  if(NOT recorded MATCHES "^([0-9][^ ]*) ([0-9]+-[0-9]+-[0-9]+)$")
    message(FATAL_ERROR "packaging/version: no \"VERSION DATE\" line")
  endif()
  set(PIMBLY_VERSION ${CMAKE_MATCH_1})
  set(PIMBLY_VERSION_DATE ${CMAKE_MATCH_2})
  list(APPEND PIMBLY_VERSION_DEPENDS "${PIMBLY_SOURCE}/packaging/version")
else()
  # Neither git nor a recorded version: some copy of a tree past the release.
  set(PIMBLY_VERSION "${PIMBLY_RELEASE}+unknown")
  set(PIMBLY_VERSION_DATE ${PIMBLY_RELEASE_DATE})
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
    "version=${PIMBLY_VERSION} date=${PIMBLY_VERSION_DATE} release=${PIMBLY_RELEASE} release_date=${PIMBLY_RELEASE_DATE}")
endif()
