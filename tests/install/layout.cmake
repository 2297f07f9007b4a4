# cmake --install into a temporary prefix: the commands into bin/, the eight universal matrix files into
# share/<suite>/, the README, the users' pages (docs/) and the examples (examples/) into share/doc/<suite>/,
# a manual page per command into share/man/man1/, and nothing else.  Every file that a manual page names
# is installed, the installed commands run from there, and hiorder finds the installed data files when run
# in their folder.
#
#   cmake -DBUILD=dir -DPREFIX=dir -DCONFIGURED=dir -DSOURCE=dir -DSUITE=name -DCOMMANDS=a;b -DDATA_DIR=dir
#         -P layout.cmake
#
# CONFIGURED is the prefix the build was configured with, which the programs and the pages name, and
# DATA_DIR its data folder.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX}: status ${status}\n${errors}")
endif()

set(expected)
foreach(command IN LISTS COMMANDS)
  list(APPEND expected bin/${command} share/man/man1/${command}.1)
endforeach()
foreach(file QTRIA1 QTRIA2 QTRIA3 QTRIA4 TTRIA1 TTRIA2 TTRIA3 TTRIA4)
  list(APPEND expected share/${SUITE}/${file}.DAT)
endforeach()
list(APPEND expected share/doc/${SUITE}/README.md)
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

foreach(command IN LISTS COMMANDS)
  file(READ ${PREFIX}/share/man/man1/${command}.1 page)
  string(REGEX MATCHALL "${CONFIGURED}/[^ \n]*[^ \n.]" named "${page}")
  foreach(path IN LISTS named)
    string(REPLACE "${CONFIGURED}/" "" place "${path}")
    if(NOT place IN_LIST installed AND NOT IS_DIRECTORY ${PREFIX}/${place})
      message(FATAL_ERROR "the manual page of ${command} names ${path}, which is not installed")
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

foreach(command IN LISTS COMMANDS)
  execute_process(COMMAND ${PREFIX}/bin/${command} --version RESULT_VARIABLE status OUTPUT_VARIABLE version)
  if(NOT status EQUAL 0 OR NOT version MATCHES "^${command} \\(${SUITE}\\) ")
    message(FATAL_ERROR "installed ${command} --version: status ${status}, [${version}]")
  endif()
endforeach()

# hiorder in the folder of the installed data files gives the recorded report of its example.
execute_process(COMMAND ${PREFIX}/bin/hiorder INPUT_FILE ${SOURCE}/examples/hiorder/torsion.in
                WORKING_DIRECTORY ${PREFIX}/share/${SUITE}
                RESULT_VARIABLE status OUTPUT_FILE ${PREFIX}-torsion.out ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}-torsion.out
                        ${SOURCE}/tests/golden/golden/hiorder/torsion.out RESULT_VARIABLE differs)
if(NOT status EQUAL 0 OR differs)
  message(FATAL_ERROR "installed hiorder in share/${SUITE} on examples/hiorder/torsion.in: status ${status}, "
                      "report ${PREFIX}-torsion.out differs from the recorded one")
endif()

# Anywhere else it names the installed copies of the configured prefix and what to do.
execute_process(COMMAND ${PREFIX}/bin/hiorder INPUT_FILE ${SOURCE}/examples/hiorder/torsion.in
                WORKING_DIRECTORY ${PREFIX}/bin RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE diagnostic)
string(CONCAT says "hiorder: data file QTRIA1.DAT is missing from the current directory; the installed copies are in "
         "${DATA_DIR}: run the program there, or copy the eight files QTRIA1.DAT .. TTRIA4.DAT into this directory\n")
if(NOT status EQUAL 4 OR NOT diagnostic STREQUAL says)
  message(FATAL_ERROR "installed hiorder without data files: status ${status}, [${diagnostic}]")
endif()
