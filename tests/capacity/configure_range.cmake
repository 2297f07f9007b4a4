# The capacities a build can be configured with: whole numbers from 1 to 999 nodes and from 1 to 9999
# elements are taken; anything else is a configure error that says what is wrong and the range.
#
#   cmake -DPROBE=dir -DWORK=dir -P configure_range.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var PROBE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "configure_range.cmake needs -D${var}=...")
  endif()
endforeach()

# Each case: the settings, separated by commas, a bar, and what the configure says; "capacities:" marks a
# case that is taken.
set(cases
  "|capacities: 50 nodes, 75 elements"
  "-DFC_MXNODE=1,-DFC_MXELEM=1|capacities: 1 nodes, 1 elements"
  "-DFC_MXNODE=999,-DFC_MXELEM=9999|capacities: 999 nodes, 9999 elements"
  "-DFC_MXNODE=999,-DFC_MXELEM=1998|capacities: 999 nodes, 1998 elements"
  "-DFC_MXNODE=1000|FC_MXNODE is 1000, outside the range of nodes: it must be a whole number from 1 to 999"
  "-DFC_MXNODE=0|FC_MXNODE is 0, outside the range of nodes: it must be a whole number from 1 to 999"
  "-DFC_MXELEM=10000|FC_MXELEM is 10000, outside the range of elements: it must be a whole number from 1 to 9999"
  "-DFC_MXELEM=0|FC_MXELEM is 0, outside the range of elements: it must be a whole number from 1 to 9999"
  "-DFC_MXNODE=12x|FC_MXNODE is \"12x\", which is not a whole number: it must be a whole number of nodes from 1 to 999"
  "-DFC_MXNODE=-5|FC_MXNODE is \"-5\", which is not a whole number: it must be a whole number of nodes from 1 to 999"
  "-DFC_MXELEM=|FC_MXELEM is \"\", which is not a whole number: it must be a whole number of elements from 1 to 9999"
  "-DFC_MXNODE=0999|FC_MXNODE is 0999: write it without leading zeros, a whole number of nodes from 1 to 999"
  "-DFC_MXNODE=18446744073709551617|FC_MXNODE is 18446744073709551617, outside the range of nodes: it must be a whole number from 1 to 999"
)

set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 settings)
  list(GET fields 1 expected)
  string(REPLACE "," ";" settings "${settings}")
  math(EXPR n "${n} + 1")
  set(build ${WORK}/case${n})
  file(REMOVE_RECURSE ${build})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROBE} -B ${build} ${settings}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake folds long messages over several lines.
  string(REGEX REPLACE "[ \n]+" " " said "${out} ${err}")
  string(FIND "${said}" "${expected}" at)
  if(expected MATCHES "^capacities:")
    set(taken TRUE)
  else()
    set(taken FALSE)
  endif()
  if(taken AND NOT status EQUAL 0)
    string(APPEND failures "[${settings}] was refused:\n${err}\n")
  elseif(NOT taken AND status EQUAL 0)
    string(APPEND failures "[${settings}] was taken\n")
  elseif(at EQUAL -1)
    string(APPEND failures "[${settings}] did not say \"${expected}\":\n${out}${err}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
