# The capacities of the two-dimensional programs (lintri, hiorder, hiordtri, satmag) and of the tools
# that prepare their input, chosen when the build is configured and fixed in it: MXNODE nodes, which is
# also the leading dimension of the global matrix, and MXELEM elements.  The formats print node numbers
# in three digits, hence at most 999 nodes.  Included by the project and by the fuzz project; lib/
# turns them into capacity.h.
set(FC_MXNODE 50 CACHE STRING "Nodes that lintri, hiorder, hiordtri and satmag hold (1 to 999)")
set(FC_MXELEM 75 CACHE STRING "Elements that lintri, hiorder, hiordtri and satmag hold (1 to 9999)")

function(fc_capacity_check variable largest)
  if(NOT "${${variable}}" MATCHES "^[0-9]+$" OR ${variable} LESS 1 OR ${variable} GREATER ${largest})
    message(FATAL_ERROR "${variable} is \"${${variable}}\": it must be a whole number from 1 to ${largest}")
  endif()
endfunction()
fc_capacity_check(FC_MXNODE 999)
fc_capacity_check(FC_MXELEM 9999)
