# Compiler settings shared by every target of the suite.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(SUITE_WERROR "Treat warnings as errors" OFF)
set(SUITE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
option(SUITE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(SUITE_BENCH "Build the benchmarks in bench/" ON)

# Without debug information a build from scratch takes about a fifth less time and far less disk
# (CI builds this way; failures still name the functions).
option(SUITE_DEBUG_INFO "Compile with debug information" ON)
if(NOT SUITE_DEBUG_INFO)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_${lang}_FLAGS_RELWITHDEBINFO
                         "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

option(SUITE_PCH "Precompile the Qt headers shared by most translation units" ON)

# ccache only without the precompiled headers (cmake/SuitePch.cmake): it hashes the 200 MB header
# for every file it looks up, so a miss costs about twice a plain compile and a hit saves little.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT SUITE_PCH)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(suite_options INTERFACE)
# Silent narrowing (a price or a length packed into too few bits) is a warning everywhere.
target_compile_options(suite_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wconversion -Wsign-conversion)
target_compile_definitions(suite_options INTERFACE
  QT_NO_FOREACH QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_include_directories(suite_options INTERFACE ${PROJECT_SOURCE_DIR})
if(SUITE_WERROR)
  target_compile_options(suite_options INTERFACE -Werror)
endif()
if(SUITE_SANITIZE)
  target_compile_options(suite_options INTERFACE -fsanitize=${SUITE_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(suite_options INTERFACE -fsanitize=${SUITE_SANITIZE})
endif()

# Byte-level targets: standard library only.
add_library(suite_strict INTERFACE)
target_link_libraries(suite_strict INTERFACE suite_options)

# suite_byte_library(name SOURCES ...): a static library of plain C++ with no Qt at all.
function(suite_byte_library name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${B_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PUBLIC suite_strict ${B_LIBS})
endfunction()

# suite_fuzz_target(name SOURCES ... LIBS ...): a libFuzzer target, built only with SUITE_FUZZ.
function(suite_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS} suite_options)
endfunction()
