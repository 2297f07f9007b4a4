# One case of the output comparison: runs a program on an input and compares its standard output, its
# standard error and its exit status byte for byte with the recorded ones.
#
#   cmake -DPROGRAM=exe -DINPUT=file.in -DGOLDEN=golden/p/name -DWORKDIR=dir -DACTUAL=prefix -P run_case.cmake
#
# EMULATOR, where given, is the command that runs a program built for another system (scripts/wasi-run).
#
# GOLDEN is the stem of name.out, name.err and name.status; the outputs of this run go to ACTUAL.out and
# ACTUAL.err, where they stay for inspection.
foreach(var PROGRAM INPUT GOLDEN WORKDIR ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_case.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${EMULATOR} ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${ACTUAL}.out
  ERROR_FILE ${ACTUAL}.err
  RESULT_VARIABLE status
  WORKING_DIRECTORY ${WORKDIR})

file(READ ${GOLDEN}.status expected_status)
string(STRIP "${expected_status}" expected_status)
set(failures "")
if(NOT status STREQUAL expected_status)
  string(APPEND failures "exit status ${status}, recorded ${expected_status}\n")
endif()

set(name_out "standard output")
set(name_err "standard error")
foreach(stream out err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}.${stream} ${GOLDEN}.${stream}
                  RESULT_VARIABLE differs)
  if(differs)
    # Name the first line that differs, so that a failure says where without a diff tool.
    file(STRINGS ${ACTUAL}.${stream} actual_lines)
    file(STRINGS ${GOLDEN}.${stream} golden_lines)
    list(LENGTH actual_lines n_actual)
    list(LENGTH golden_lines n_golden)
    set(where "a line ending or the file length (${n_actual} lines, recorded ${n_golden})")
    set(i 0)
    while(i LESS n_actual AND i LESS n_golden)
      list(GET actual_lines ${i} a)
      list(GET golden_lines ${i} g)
      if(NOT a STREQUAL g)
        math(EXPR line "${i} + 1")
        set(where "line ${line}:\n  now:      [${a}]\n  recorded: [${g}]")
        break()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    string(APPEND failures "${name_${stream}} differs from ${GOLDEN}.${stream} at ${where}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${PROGRAM} < ${INPUT}:\n${failures}")
endif()
