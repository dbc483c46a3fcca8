# vxm_add_module(NAME [DEPS lib...] [SKIP_DIRS dir...] [INSTALLER file])
# Builds every .cpp/.c under the calling folder (recursively, leaving out the
# SKIP_DIRS subfolders, which build their own library) into the static
# library vxm_NAME; a folder without sources yet is an interface library so
# that dependants can link it all the same. A source named *_avx2.cpp is
# compiled for AVX2 (on x86-64; the rest of the build stays generic): its
# kernels are called only when the processor has AVX2. The INSTALLER
# source (relative to the folder) is left out of the library and compiled
# into every program that links it: it installs the library's calls into
# the interfaces that the layers below it own.
function(vxm_add_module name)
  cmake_parse_arguments(ARG "" "INSTALLER" "DEPS;SKIP_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "/(main|.*_main)\\.cpp$")
  foreach(dir IN LISTS ARG_SKIP_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(ARG_INSTALLER)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INSTALLER}")
  endif()
  set(target vxm_${name})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set(wide ${sources})
    list(FILTER wide INCLUDE REGEX "_avx2\\.cpp$")
    if(wide)
      set_source_files_properties(${wide} PROPERTIES COMPILE_OPTIONS "-mavx2")
    endif()
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_INSTALLER)
      target_sources(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INSTALLER}")
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vxm_add_test_folder(NAME [DEPS lib...] [DIRS dir...] [EXCLUDE gtest-pattern])
# Every .cpp in the calling test folder (or in the DIRS subfolders of it, "."
# for the folder itself) becomes part of one GoogleTest program, NAME_tests,
# registered with CTest test by test, except the tests EXCLUDE matches (the
# folder registers those itself). Each program keeps the user's folders to
# itself (tests/private_user_folders.cpp).
function(vxm_add_test_folder name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;DIRS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/private_user_folders.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Cases are named by their generator or index, never by their parameter's bytes, so the
  # names stay readable and the same from build to build.
  set(filter "")
  if(ARG_EXCLUDE)
    set(filter TEST_FILTER "-${ARG_EXCLUDE}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       ${filter} PROPERTIES TIMEOUT 600)
endfunction()

# vxm_add_stress_test(NAME PROGRAM program FILTER pattern [SHARDS n] [CASE_SHARDS m] [TIMEOUT s]
#                     [ENVIRONMENT var=value...])
# Runs the cases of a test program that the GoogleTest filter matches under
# the collector's stress mode (VXM_GC_STRESS=16 unless ENVIRONMENT says
# otherwise). Long runs are split into tests that CTest runs side by side,
# NAME.1, NAME.2, ...: SHARDS deals the matched tests out among n runs
# (GoogleTest's sharding), and CASE_SHARDS splits the cases of each long test
# (tests/tools/case_shard.h) among m runs, for filters that match only tests
# whose cases are split so. They are the longest tests of their programs and
# start before the others (COST), so that the run ends with short ones.
function(vxm_add_stress_test name)
  cmake_parse_arguments(ARG "" "PROGRAM;FILTER;SHARDS;CASE_SHARDS;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT TARGET ${ARG_PROGRAM})
    return()
  endif()
  foreach(count SHARDS CASE_SHARDS)
    if(NOT ARG_${count})
      set(ARG_${count} 1)
    endif()
  endforeach()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NOT ARG_ENVIRONMENT)
    set(ARG_ENVIRONMENT VXM_GC_STRESS=16)
  endif()
  math(EXPR runs "${ARG_SHARDS} * ${ARG_CASE_SHARDS}")
  if(runs EQUAL 1)
    add_test(NAME ${name} COMMAND ${ARG_PROGRAM} --gtest_filter=${ARG_FILTER})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT ${ARG_TIMEOUT} COST 1000)
    return()
  endif()
  math(EXPR lastShard "${ARG_SHARDS} - 1")
  math(EXPR lastCaseShard "${ARG_CASE_SHARDS} - 1")
  set(number 0)
  foreach(shard RANGE ${lastShard})
    foreach(caseShard RANGE ${lastCaseShard})
      math(EXPR number "${number} + 1")
      add_test(NAME ${name}.${number} COMMAND ${ARG_PROGRAM} --gtest_filter=${ARG_FILTER})
      set_tests_properties(${name}.${number} PROPERTIES
                           ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};VXM_CASE_SHARD=${caseShard}/${ARG_CASE_SHARDS}"
                           TIMEOUT ${ARG_TIMEOUT} COST 1000)
    endforeach()
  endforeach()
endfunction()
