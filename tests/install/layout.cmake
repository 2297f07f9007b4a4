# cmake --install into a temporary prefix, other than the one the build was configured with: the commands
# into bin/, the eight universal matrix files into share/<suite>/, the README, the copyright, the
# changelog, the users' pages (docs/) and the examples (examples/) into share/doc/<suite>/, a compressed
# manual page per command into share/man/man1/, and nothing else.  Every file that a manual page names
# is installed, and a page names no folder of the configured prefix.  The installed commands name the
# folders of the prefix they were installed under, not the configured one, in --help and in their
# refusals; hiorder run from an empty folder reads the installed data files, and a data file in neither
# place is named with the installed data folder.  The same holds for a tree installed under DESTDIR.
#
#   cmake -DBUILD=dir -DPREFIX=dir -DCONFIGURED=dir -DSOURCE=dir -DSUITE=name -DCOMMANDS=a;b -P layout.cmake
cmake_policy(VERSION 3.25)
if(PREFIX STREQUAL CONFIGURED)
  message(FATAL_ERROR "the test needs a prefix other than the configured ${CONFIGURED}")
endif()
file(REMOVE_RECURSE ${PREFIX} ${PREFIX}-empty ${PREFIX}-stage)
file(MAKE_DIRECTORY ${PREFIX}-empty)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX}: status ${status}\n${errors}")
endif()

set(expected)
foreach(command IN LISTS COMMANDS)
  list(APPEND expected bin/${command} share/man/man1/${command}.1.gz)
endforeach()
foreach(file QTRIA1 QTRIA2 QTRIA3 QTRIA4 TTRIA1 TTRIA2 TTRIA3 TTRIA4)
  list(APPEND expected share/${SUITE}/${file}.DAT)
endforeach()
list(APPEND expected share/doc/${SUITE}/README.md share/doc/${SUITE}/copyright share/doc/${SUITE}/changelog.gz)
# The pages and the examples keep their folders, so that the links between them hold.
file(GLOB_RECURSE pages RELATIVE ${SOURCE} ${SOURCE}/docs/* ${SOURCE}/examples/*)
list(TRANSFORM pages PREPEND share/doc/${SUITE}/)
list(APPEND expected ${pages})

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "installed in ${PREFIX}:\n  missing: ${missing}\n  not expected: ${extra}")
endif()

# A page names the installation's folders under its prefix (share/...), alone or under the Debian
# package's /usr; each must be installed.
foreach(command IN LISTS COMMANDS)
  execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/${command}.1.gz OUTPUT_VARIABLE page RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "share/man/man1/${command}.1.gz is not a gzip file")
  endif()
  string(FIND "${page}" "${CONFIGURED}/" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the manual page of ${command} names the configured prefix ${CONFIGURED}")
  endif()
  string(REGEX MATCHALL "(^|[ \n/])share/[^ \n]*[^ \n.,;:)]" named "${page}")
  if(NOT named)
    message(FATAL_ERROR "the manual page of ${command} names no installed file")
  endif()
  foreach(path IN LISTS named)
    string(REGEX REPLACE "^[ \n/]" "" place "${path}")
    if(NOT place IN_LIST installed AND NOT IS_DIRECTORY ${PREFIX}/${place})
      message(FATAL_ERROR "the manual page of ${command} names ${place}, which is not installed")
    endif()
  endforeach()
endforeach()

foreach(file QTRIA1 TTRIA4)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/data/${file}.DAT
                          ${PREFIX}/share/${SUITE}/${file}.DAT RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "share/${SUITE}/${file}.DAT differs from data/${file}.DAT")
  endif()
endforeach()

# fc_expect_said(<what> <status> <expected status> <text> <part>...): each part is in the text.
function(fc_expect_said what status expected_status text)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${what}: status ${status}, not ${expected_status}:\n${text}")
  endif()
  foreach(part IN LISTS ARGN)
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what} does not say \"${part}\":\n${text}")
    endif()
  endforeach()
endfunction()

# Each command's --help names its page under the prefix it is installed under; so does a refusal.
foreach(command IN LISTS COMMANDS)
  execute_process(COMMAND ${PREFIX}/bin/${command} --version RESULT_VARIABLE status OUTPUT_VARIABLE version)
  if(NOT status EQUAL 0 OR NOT version MATCHES "^${command} \\(${SUITE}\\) ")
    message(FATAL_ERROR "installed ${command} --version: status ${status}, [${version}]")
  endif()
  execute_process(COMMAND ${PREFIX}/bin/${command} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
  fc_expect_said("installed ${command} --help" "${status}" 0 "${help}"
                 "Manual page: man ${command} (${PREFIX}/share/man/man1/${command}.1.gz)\n")
  execute_process(COMMAND ${PREFIX}/bin/${command} --no-such-option INPUT_FILE /dev/null
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE refusal)
  fc_expect_said("installed ${command} --no-such-option" "${status}" 64 "${refusal}"
                 "Manual page: man ${command} (${PREFIX}/share/man/man1/${command}.1.gz)\n")
endforeach()
execute_process(COMMAND ${PREFIX}/bin/hiorder --help OUTPUT_VARIABLE help)
fc_expect_said("installed hiorder --help" 0 0 "${help}"
               "from the current directory, and each one that is not there from ${PREFIX}/share/${SUITE}.\n")

# hiorder run from an empty folder reads the installed data files, gives the recorded report of its
# example and leaves the folder empty.
execute_process(COMMAND ${PREFIX}/bin/hiorder INPUT_FILE ${SOURCE}/examples/hiorder/torsion.in
                WORKING_DIRECTORY ${PREFIX}-empty
                RESULT_VARIABLE status OUTPUT_FILE ${PREFIX}-torsion.out ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}-torsion.out
                        ${SOURCE}/tests/golden/golden/hiorder/torsion.out RESULT_VARIABLE differs)
if(NOT status EQUAL 0 OR differs)
  message(FATAL_ERROR "installed hiorder in an empty folder on examples/hiorder/torsion.in: status ${status}, "
                      "report ${PREFIX}-torsion.out differs from the recorded one")
endif()
file(GLOB left ${PREFIX}-empty/*)
if(left)
  message(FATAL_ERROR "installed hiorder left ${left} in the folder it ran in")
endif()

# A file in neither place is named with both.
file(RENAME ${PREFIX}/share/${SUITE}/TTRIA2.DAT ${PREFIX}-TTRIA2.DAT)
execute_process(COMMAND ${PREFIX}/bin/hiordtri INPUT_FILE ${SOURCE}/examples/hiordtri/triangle.in
                WORKING_DIRECTORY ${PREFIX}-empty RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE diagnostic)
file(RENAME ${PREFIX}-TTRIA2.DAT ${PREFIX}/share/${SUITE}/TTRIA2.DAT)
if(NOT status EQUAL 4 OR NOT diagnostic STREQUAL
   "hiordtri: data file TTRIA2.DAT is in neither the current directory nor ${PREFIX}/share/${SUITE}\n")
  message(FATAL_ERROR "installed hiordtri without TTRIA2.DAT: status ${status}, [${diagnostic}]")
endif()

# Under DESTDIR the tree is put where it is staged, and the commands run from there name the staged folders.
set(ENV{DESTDIR} ${PREFIX}-stage)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/${SUITE}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
unset(ENV{DESTDIR})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "DESTDIR=${PREFIX}-stage cmake --install ${BUILD} --prefix /opt/${SUITE}: status ${status}\n${errors}")
endif()
set(staged ${PREFIX}-stage/opt/${SUITE})
execute_process(COMMAND ${staged}/bin/hiorder --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
fc_expect_said("hiorder --help staged under DESTDIR" "${status}" 0 "${help}"
               "each one that is not there from ${staged}/share/${SUITE}.\n"
               "Manual page: man hiorder (${staged}/share/man/man1/hiorder.1.gz)\n")
execute_process(COMMAND ${staged}/bin/hiorder INPUT_FILE ${SOURCE}/examples/hiorder/torsion.in
                WORKING_DIRECTORY ${PREFIX}-empty RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "hiorder staged under DESTDIR, in an empty folder: status ${status}")
endif()
