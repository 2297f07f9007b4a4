# Derives a program's output again from its input with a model script, and compares it with the
# recording (whose lines end in CR LF where the script's end in LF).
#
#   cmake -DPYTHON=python3 -DSCRIPT=derive_expected.py -DINPUT=file.in -DGOLDEN=name.out -P derived_case.cmake
#
# The script takes the input's numbers, in order, as its arguments.
file(READ ${INPUT} text)
string(STRIP "${text}" text)
string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${text}")
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${arguments}
                OUTPUT_VARIABLE derived
                ERROR_QUIET
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} ${arguments} failed: ${status}")
endif()
file(READ ${GOLDEN} recorded)
string(REPLACE "\r\n" "\n" recorded "${recorded}")
if(NOT derived STREQUAL recorded)
  message(FATAL_ERROR "${GOLDEN} is not what ${SCRIPT} derives from ${INPUT}")
endif()
