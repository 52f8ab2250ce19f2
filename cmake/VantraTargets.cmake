# vt_add_test(<name> [HEADLESS] SOURCES ... LIBS ...): one GoogleTest executable per folder, run by
# CTest under Wine. One CTest entry per executable: starting a Wine process costs far more than a
# test case, and GoogleTest's own output names every failing case.
# Tests with windows share the one display in turn (focus and input meant for one must never reach
# another); a HEADLESS test makes no window and runs beside them. The display's tests come first
# when CTest runs side by side: one after another they are the longest chain of the run.
function(vt_add_test name)
  cmake_parse_arguments(ARG "HEADLESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE -fexceptions)
  target_link_options(${name} PRIVATE -mconsole)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(NOT ARG_HEADLESS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK vt_display COST 1000)
  endif()
endfunction()

# vt_add_dll(<name> DEF <file.def> SOURCES ...): a DLL whose exports are the ordinals of its .def
# file; linking the target links its import library, so callers bind by ordinal.
function(vt_add_dll name)
  cmake_parse_arguments(ARG "" "DEF;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES} ${ARG_DEF})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()
