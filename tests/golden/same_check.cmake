# One case of the checker's comparison between two builds: fieldcheck of this build (for another system,
# through EMULATOR) and fieldcheck of a reference build with exceptions check one input for one program,
# and their reports on standard output, their standard error and their exit statuses must be the same.
#
#   cmake -DCHECKER=exe -DREFERENCE=exe -DPROGRAM=lintri -DINPUT=file.in -DACTUAL=prefix -P same_check.cmake
foreach(var CHECKER REFERENCE PROGRAM INPUT ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "same_check.cmake needs -D${var}=...")
  endif()
endforeach()

foreach(side this reference)
  if(side STREQUAL "this")
    set(command ${EMULATOR} ${CHECKER})
  else()
    set(command ${REFERENCE})
  endif()
  execute_process(COMMAND ${command} ${PROGRAM} INPUT_FILE ${INPUT} OUTPUT_FILE ${ACTUAL}.${side}.out
                  ERROR_FILE ${ACTUAL}.${side}.err RESULT_VARIABLE status_${side})
endforeach()

set(failures "")
if(NOT status_this STREQUAL status_reference)
  string(APPEND failures "exit status ${status_this}, the reference build's ${status_reference}\n")
endif()
foreach(stream out err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}.this.${stream} ${ACTUAL}.reference.${stream}
                  RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "standard ${stream} differs: ${ACTUAL}.this.${stream} against ${ACTUAL}.reference.${stream}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "fieldcheck ${PROGRAM} ${INPUT}:\n${failures}")
endif()
