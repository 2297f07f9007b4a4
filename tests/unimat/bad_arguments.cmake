# Each bad command line must end with a non-zero status and a message on standard error that names
# the program and what was wrong.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/plain_file "")

# Each case: a name, the arguments separated by '|', and a pattern the message must match.
set(cases
  "no directory given||unimat: unimat takes one DIRECTORY\nusage: unimat DIRECTORY"
  "two arguments|${WORK}|${WORK}|unimat: unexpected argument '[^']*': unimat takes one DIRECTORY\nusage: unimat DIRECTORY"
  "an option|--force|unimat: unknown option '--force'\nusage: unimat DIRECTORY"
  "missing directory|${WORK}/missing|unimat: .*missing is not an existing directory"
  "a file, not a directory|${WORK}/plain_file|unimat: .*plain_file is not an existing directory")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name)
  list(POP_BACK fields pattern)
  list(REMOVE_ITEM fields "")
  execute_process(COMMAND ${UNIMAT} ${fields} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(status EQUAL 0)
    message(FATAL_ERROR "${name}: unimat ended with status 0")
  endif()
  if(NOT errors MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: message [${errors}] does not match [${pattern}]")
  endif()
endforeach()

file(GLOB left RELATIVE ${WORK} ${WORK}/*)
if(NOT left STREQUAL "plain_file")
  message(FATAL_ERROR "files written by refused runs: [${left}]")
endif()
