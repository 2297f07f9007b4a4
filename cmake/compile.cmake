# The compile settings of the project and of the fuzz project (fuzz/), and fc_program.  Included after
# project(), and after anything built with its own settings (GoogleTest from its sources).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra -Werror)

option(FC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(FC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# fc_program(<name> <sources>... [LINK <library>...]): the program <name> of its own folder.  Its
# routines, <sources>, are the library <name>_lib, which the tests, the tools and the fuzz targets link;
# it links fc, or the libraries named after LINK.  The program itself is main.cpp, linked statically
# (start-up cost: docs/performance.md) except under the sanitizers.
function(fc_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  if(NOT arg_LINK)
    set(arg_LINK fc)
  endif()
  add_library(${name}_lib STATIC ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name}_lib PUBLIC ${arg_LINK})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  if(NOT FC_SANITIZE)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
