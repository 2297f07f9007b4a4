# The presets large, programs and package configure the capacities that cmake/capacity.cmake gives the
# large build, the ones the refusals of a default build name.  CMakePresets.json cannot read them from
# there, so the two are held together here.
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
# The preset large, and the presets of the quick start (programs) and of the Debian package (package,
# which takes its capacities from programs), are all of the large capacities.
foreach(preset large programs package)
  set(found FALSE)
  foreach(i RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${i} name)
    if(name STREQUAL preset)
      set(found TRUE)
      string(JSON nodes ERROR_VARIABLE no_nodes GET "${presets}" configurePresets ${i} cacheVariables FC_MXNODE)
      string(JSON elements ERROR_VARIABLE no_elements GET "${presets}" configurePresets ${i} cacheVariables FC_MXELEM)
      string(JSON shown GET "${presets}" configurePresets ${i} displayName)
      string(JSON inherits ERROR_VARIABLE no_parent GET "${presets}" configurePresets ${i} inherits)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "CMakePresets.json has no configure preset ${preset}")
  endif()
  if(preset STREQUAL "package")
    if(NOT inherits STREQUAL "programs" OR NOT no_nodes OR NOT no_elements)
      message(FATAL_ERROR "the preset package must take its capacities from the preset programs: it inherits "
                          "\"${inherits}\" and configures FC_MXNODE \"${nodes}\", FC_MXELEM \"${elements}\"")
    endif()
    continue()
  endif()
  if(NOT nodes STREQUAL FC_LARGE_MXNODE OR NOT elements STREQUAL FC_LARGE_MXELEM)
    message(FATAL_ERROR "the preset ${preset} configures FC_MXNODE \"${nodes}\" and FC_MXELEM \"${elements}\"; "
                        "cmake/capacity.cmake gives the large build ${FC_LARGE_MXNODE} and ${FC_LARGE_MXELEM}")
  endif()
  if(NOT shown MATCHES " ${FC_LARGE_MXNODE} nodes and ${FC_LARGE_MXELEM} elements")
    message(FATAL_ERROR "the preset ${preset} is shown as \"${shown}\", which does not name its ${FC_LARGE_MXNODE} "
                        "nodes and ${FC_LARGE_MXELEM} elements")
  endif()
endforeach()
