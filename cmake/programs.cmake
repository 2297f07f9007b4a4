# The six programs of the suite, each built from its folder of the same name (fc_program), in the order
# in which the suite describes them.  Every build file and script that goes through the programs takes
# them from here: CMake files by include(), scripts by running this file, which then prints the list on
# one line, separated by blanks:
#
#     programs=$(cmake -P cmake/programs.cmake)
set(FC_PROGRAMS lintri hiorder hiordtri satmag lin1d stripq)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  list(JOIN FC_PROGRAMS " " line)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
endif()
