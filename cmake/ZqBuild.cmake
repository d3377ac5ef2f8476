# Build rules shared by every folder: compiler cache, linker, sanitizers, and the two helpers
# zq_library() and zq_tests() that give each folder one library target and one test program.

find_program(ZQ_CCACHE ccache)
if(ZQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZQ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZQ_CCACHE})
endif()

find_program(ZQ_MOLD mold)
find_program(ZQ_LLD ld.lld)
if(ZQ_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(ZQ_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# A shared library none of the linked code calls is not recorded: every one recorded is loaded
# and relocated at each start of the program.
add_link_options(-Wl,--as-needed)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Wno-multichar)

if(ZQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(ZQ_ROOT ${CMAKE_SOURCE_DIR})

# Headers every library precompiles: standard headers only, which never change under us.
set(ZQ_PCH_HEADERS
  <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex> <string>
  <string_view> <unordered_map> <utility> <vector>)

# One precompiled header for all libraries and one for all test programs, each built once by a
# small carrier target and reused: a header compiled per target costs 70 to 100 MB of disk and a
# few seconds of compiling, a hundred times over.
# The test programs' carrier is a program itself, so that its header is compiled for
# position-independent executables like theirs.
set(ZQ_PCH_SOURCE ${CMAKE_BINARY_DIR}/zq_pch_carrier.cpp)
if(NOT EXISTS ${ZQ_PCH_SOURCE})
  file(WRITE ${ZQ_PCH_SOURCE} "// Carries the shared precompiled headers.\nint main() { return 0; }\n")
endif()
add_library(zq_pch_library STATIC ${ZQ_PCH_SOURCE})
target_precompile_headers(zq_pch_library PRIVATE ${ZQ_PCH_HEADERS})
add_executable(zq_pch_tests ${ZQ_PCH_SOURCE})
target_link_libraries(zq_pch_tests PRIVATE GTest::gmock GTest::gtest)
target_precompile_headers(zq_pch_tests PRIVATE ${ZQ_PCH_HEADERS} <gtest/gtest.h>)

# zq_library(<target> [DIR <dir>] [PUBLIC <libs>...] [PRIVATE <libs>...])
# Sources are every .cpp below DIR (default: the current folder) except tests/ and bench/.
function(zq_library target)
  cmake_parse_arguments(ARG "" "DIR" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/(tests|bench)/")
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${ZQ_ROOT})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  target_precompile_headers(${target} REUSE_FROM zq_pch_library)
  if(ZQ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  endif()
endfunction()

# zq_tests(<program> LINK <libs>... [WHOLE <libs>...] [DATA <dir>])
# One googletest program from every .cpp in the current folder's tests/. WHOLE libraries are
# linked whole, so that suites which register themselves at load time are kept. DATA sets
# RESOURCES_PATH for the run, relative to the test program, ending with "/".
function(zq_tests program)
  cmake_parse_arguments(ARG "" "DATA;DIR" "LINK;WHOLE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_executable(${program} ${sources})
  set(whole "")
  foreach(lib ${ARG_WHOLE})
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${program} PRIVATE ${whole} ${ARG_LINK} GTest::gmock GTest::gtest)
  if(NOT ARG_WHOLE)
    target_link_libraries(${program} PRIVATE GTest::gtest_main)
  endif()
  target_precompile_headers(${program} REUSE_FROM zq_pch_tests)
  set(props "")
  if(ARG_DATA)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR} ${ARG_DATA})
    set(props PROPERTIES ENVIRONMENT "RESOURCES_PATH=${rel}/")
  endif()
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${props})
endfunction()

# zq_add_subfolders(): adds every direct sub-folder of the current folder that has a
# CMakeLists.txt, in name order. Folders split into sub-targets by topic use it, so that a new
# topic joins the build by having its own CMakeLists.txt.
function(zq_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt
       AND NOT child MATCHES "/(tests|bench)$")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zq_write_link_graph(<file>): writes one line per target of the project, the target followed by
# the project targets it links (directly, public or private), for the layering check.
function(zq_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    zq_collect_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zq_write_link_graph file)
  zq_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    set(line "${target}")
    foreach(link ${links})
      # Unwrap $<LINK_LIBRARY:feature,target> and $<LINK_ONLY:target>.
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" link "${link}")
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link} AND link IN_LIST targets)
        string(APPEND line " ${link}")
      endif()
    endforeach()
    string(APPEND lines "${line}\n")
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
