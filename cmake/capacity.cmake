# The capacities of the two-dimensional programs (lintri, hiorder, hiordtri, satmag) and of the tools
# that prepare their input, chosen when the build is configured and fixed in it: MXNODE nodes, which is
# also the leading dimension of the global matrix, and MXELEM elements.  The formats print node numbers
# in three digits, hence at most 999 nodes.  Included by the project and by the fuzz project; lib/
# turns them into capacity.h.
#
# The large capacities are written here and in CMakePresets.json, which cannot read them from here, for
# the presets `large`, `programs` (the quick start's) and `package` (the Debian package's, inherited from
# `programs`); the test capacity_large_preset holds the two to the same numbers.  The default ones are
# those of the build the tests of fidelity to the described programs run in.
set(FC_DEFAULT_MXNODE 50)
set(FC_DEFAULT_MXELEM 75)
set(FC_LARGE_MXNODE 999)
set(FC_LARGE_MXELEM 1998)
set(FC_MXNODE ${FC_DEFAULT_MXNODE} CACHE STRING "Nodes that lintri, hiorder, hiordtri and satmag hold (1 to 999)")
set(FC_MXELEM ${FC_DEFAULT_MXELEM} CACHE STRING "Elements that lintri, hiorder, hiordtri and satmag hold (1 to 9999)")

function(fc_capacity_check variable largest what)
  set(value "${${variable}}")
  if(NOT value MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${variable} is \"${value}\", which is not a whole number: it must be a whole number of "
                        "${what} from 1 to ${largest}")
  endif()
  # capacity.h takes the digits as a C++ literal, where a leading zero would make them octal.
  if(value MATCHES "^0[0-9]")
    message(FATAL_ERROR "${variable} is ${value}: write it without leading zeros, a whole number of ${what} "
                        "from 1 to ${largest}")
  endif()
  # A string of more digits than the bound is beyond it; compared as a number, it could overflow.
  string(LENGTH "${value}" digits)
  string(LENGTH "${largest}" largest_digits)
  if(digits GREATER largest_digits OR value LESS 1 OR value GREATER largest)
    message(FATAL_ERROR "${variable} is ${value}, outside the range of ${what}: it must be a whole number from 1 "
                        "to ${largest}")
  endif()
endfunction()
# Node numbers are printed in three digits.
fc_capacity_check(FC_MXNODE 999 "nodes")
fc_capacity_check(FC_MXELEM 9999 "elements")
