# Small helpers shared by every area's CMakeLists.txt.

set(PIANO_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" CACHE PATH "The shared corpus of test files")

# piano_test(NAME SOURCES... LIBS libs... [GUI] [GUARD_C_ALLOCATOR | OWN_ALLOCATOR] [LABELS l...]
#            [FILTER gtest-filter])
# A GoogleTest executable whose cases are registered one by one with CTest (FILTER: only those cases).
# On Linux it runs with a runtime folder of its own (tests/support/OwnRuntime.cpp). It carries the
# allocation guard (operator new or delete inside an audio callback fails the test; with
# GUARD_C_ALLOCATOR malloc and its family too) unless it replaces the allocator itself.
# GUI tests run under Qt's offscreen platform. Sanitizer options come from the test presets.
function(piano_test name)
  cmake_parse_arguments(T "GUI;OWN_ALLOCATOR;GUARD_C_ALLOCATOR" "FILTER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(NOT WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/OwnRuntime.cpp)
  endif()
  find_package(GTest REQUIRED)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_GUARD_C_ALLOCATOR)
    target_link_libraries(${name} PRIVATE piano_allocation_guard_c)
  elseif(TARGET piano_allocation_guard AND NOT T_OWN_ALLOCATOR)
    target_link_libraries(${name} PRIVATE piano_allocation_guard)
  endif()
  target_compile_definitions(${name} PRIVATE
    PIANO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PIANO_CORPUS_DIR="${PIANO_CORPUS_DIR}")
  set(properties)
  if(T_GUI)
    list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(T_LABELS)
    # tests_<label> builds every test executable of a label, for presets that run only some labels.
    foreach(label ${T_LABELS})
      if(NOT TARGET tests_${label})
        add_custom_target(tests_${label})
      endif()
      add_dependencies(tests_${label} ${name})
    endforeach()
  endif()
  set(filter)
  if(T_FILTER)
    set(filter TEST_FILTER ${T_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} TEST_LIST ${name}_TESTS PROPERTIES ${properties})
  if(T_LABELS)
    # gtest_discover_tests flattens a list of labels into words: all of them are set on the discovered
    # tests by a script of our own that CTest runs after the discovery's.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# piano_fuzz(NAME SOURCE LIBS libs... SEEDS dirs... [RUNS n])
# A libFuzzer target, plus a CTest smoke run over its seed folders.
function(piano_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;RUNS" "LIBS;SEEDS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 2000)
  endif()
  add_executable(${name} ${F_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(seeds)
  foreach(s ${F_SEEDS})
    if(EXISTS ${s})
      list(APPEND seeds ${s})
    endif()
  endforeach()
  # libFuzzer writes what it finds into its first folder: a folder of the build tree, never the seeds.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
            $<TARGET_FILE:${name}> -runs=${F_RUNS} -max_len=65536 -rss_limit_mb=2048 -timeout=10 ${work} ${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
