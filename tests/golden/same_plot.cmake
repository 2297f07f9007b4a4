# One case of fieldplot's comparison between two builds: fieldplot of this build (without exceptions, or
# for another system through EMULATOR) and fieldplot of a reference build with exceptions run on one
# command line, each in a folder of its own that holds the report as report.txt (which is standard input
# too), and their standard output, standard error, exit status and the files they leave in their folder
# must be the same.  The reference must end with STATUS, where one is given.
#
#   cmake -DPLOTTER=exe -DREFERENCE=exe -DARGS="report.txt|-o|picture.svg" [-DREPORT=file] [-DSTATUS=n]
#         -DACTUAL=folder -P same_plot.cmake
#
# The words of the command line are separated by '|'.  Both run as copies outside their build trees, so
# that both name the manual page of the installation in their usage texts.
foreach(var PLOTTER REFERENCE ARGS ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "same_plot.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" ARGS "${ARGS}")
set(input /dev/null)
if(DEFINED REPORT AND NOT REPORT STREQUAL "")
  set(input ${REPORT})
endif()

file(REMOVE_RECURSE ${ACTUAL})
foreach(side this reference)
  if(side STREQUAL "this")
    set(tool ${PLOTTER})
  else()
    set(tool ${REFERENCE})
  endif()
  file(COPY ${tool} DESTINATION ${ACTUAL}/tool-${side})
  get_filename_component(name ${tool} NAME)
  set(tool_${side} ${ACTUAL}/tool-${side}/${name})
endforeach()
foreach(side this reference)
  set(folder ${ACTUAL}/${side})
  file(MAKE_DIRECTORY ${folder})
  if(NOT input STREQUAL "/dev/null")
    configure_file(${input} ${folder}/report.txt COPYONLY)
  endif()
  if(side STREQUAL "this")
    set(command ${EMULATOR} ${tool_this})
  else()
    set(command ${tool_reference})
  endif()
  execute_process(COMMAND ${command} ${ARGS} WORKING_DIRECTORY ${folder} INPUT_FILE ${input}
                  OUTPUT_FILE ${ACTUAL}/${side}.out ERROR_FILE ${ACTUAL}/${side}.err RESULT_VARIABLE status_${side})
  file(GLOB_RECURSE left RELATIVE ${folder} LIST_DIRECTORIES true ${folder}/* ${folder}/.*)
  list(SORT left)
  set(left_${side} "${left}")
endforeach()

set(failures "")
if(DEFINED STATUS AND NOT STATUS STREQUAL "" AND NOT status_reference STREQUAL STATUS)
  string(APPEND failures "the reference build ends with status ${status_reference}, not ${STATUS}\n")
endif()
if(NOT status_this STREQUAL status_reference)
  string(APPEND failures "exit status ${status_this}, the reference build's ${status_reference}\n")
endif()
foreach(stream out err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}/this.${stream} ${ACTUAL}/reference.${stream}
                  RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "standard ${stream} differs: ${ACTUAL}/this.${stream} against ${ACTUAL}/reference.${stream}\n")
  endif()
endforeach()
if(NOT left_this STREQUAL left_reference)
  string(APPEND failures "files left: [${left_this}], the reference build's [${left_reference}]\n")
else()
  foreach(file IN LISTS left_this)
    if(IS_DIRECTORY ${ACTUAL}/this/${file})
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}/this/${file} ${ACTUAL}/reference/${file}
                    RESULT_VARIABLE differs)
    if(differs)
      string(APPEND failures "${file} differs: ${ACTUAL}/this/${file} against ${ACTUAL}/reference/${file}\n")
    endif()
  endforeach()
endif()
if(failures)
  string(REPLACE ";" " " shown "${ARGS}")
  message(FATAL_ERROR "fieldplot ${shown}:\n${failures}")
endif()
