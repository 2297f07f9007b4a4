# The preset large configures the capacities that cmake/capacity.cmake gives it, the ones the refusals of
# a default build name.  CMakePresets.json cannot read them from there, so the two are held together here.
#
#   cmake -DSOURCE=dir -P large_preset.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE)
  message(FATAL_ERROR "large_preset.cmake needs -DSOURCE=...")
endif()
include(${SOURCE}/cmake/capacity.cmake)

file(READ ${SOURCE}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(found FALSE)
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${i} name)
  if(name STREQUAL "large")
    set(found TRUE)
    string(JSON nodes ERROR_VARIABLE no_nodes GET "${presets}" configurePresets ${i} cacheVariables FC_MXNODE)
    string(JSON elements ERROR_VARIABLE no_elements GET "${presets}" configurePresets ${i} cacheVariables FC_MXELEM)
    string(JSON shown GET "${presets}" configurePresets ${i} displayName)
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "CMakePresets.json has no configure preset large")
endif()
if(NOT nodes STREQUAL FC_LARGE_MXNODE OR NOT elements STREQUAL FC_LARGE_MXELEM)
  message(FATAL_ERROR "the preset large configures FC_MXNODE \"${nodes}\" and FC_MXELEM \"${elements}\"; "
                      "cmake/capacity.cmake gives it ${FC_LARGE_MXNODE} and ${FC_LARGE_MXELEM}")
endif()
if(NOT shown MATCHES " ${FC_LARGE_MXNODE} nodes and ${FC_LARGE_MXELEM} elements")
  message(FATAL_ERROR "the preset large is shown as \"${shown}\", which does not name its ${FC_LARGE_MXNODE} nodes "
                      "and ${FC_LARGE_MXELEM} elements")
endif()
