# A manual page as installed: every placeholder of its source replaced, and groff (with every warning
# on) and man render it without a word on standard error.
#
#   cmake -DPAGE=build/man/name.1 -P man_page.cmake
file(READ ${PAGE} text)
if(text MATCHES "@[A-Za-z_]+@")
  message(FATAL_ERROR "${PAGE}: placeholder ${CMAKE_MATCH_0} left in the page")
endif()

execute_process(COMMAND groff -ww -z -man ${PAGE} RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE}: status ${status}\n${warnings}")
endif()

execute_process(COMMAND man -l ${PAGE} RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
get_filename_component(name ${PAGE} NAME_WE)
string(TOUPPER ${name} title)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT rendered MATCHES "^${title}\\(1\\)")
  message(FATAL_ERROR "man -l ${PAGE}: status ${status}\n${warnings}\n${rendered}")
endif()
