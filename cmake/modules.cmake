# Every folder under src/ with a CMakeLists.txt is one module: a static library registered here.
# Components register themselves with static initialisers, so executables link every module whole
# (wh_all) to keep those registrations.

set(WH_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

function(wh_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${WH_WARNINGS})
  # Other modules link whole everywhere, or the linker would mix both ways of linking them.
  foreach(lib IN LISTS M_LIBS)
    if(lib MATCHES "^wh_")
      target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${name} PUBLIC ${lib})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY WH_MODULES ${name})
endfunction()

# Call after all modules are added: wh_all links them all whole.
function(wh_finish_modules)
  get_property(mods GLOBAL PROPERTY WH_MODULES)
  add_library(wh_all INTERFACE)
  foreach(m IN LISTS mods)
    target_link_libraries(wh_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${m}>")
  endforeach()
endfunction()

# A test executable of one folder of tests/, run through ctest:
#   wh_add_test(physics_tests SOURCES a_test.cpp b_test.cpp [MODULES wh_physics ...])
# MODULES are the modules it needs (default: all of them).
function(wh_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;MODULES" ${ARGN})
  if(NOT T_MODULES)
    set(T_MODULES wh_all)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${WH_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  foreach(m IN LISTS T_MODULES)
    if(m STREQUAL "wh_all")
      target_link_libraries(${name} PRIVATE wh_all)
    else()
      target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${m}>")
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE wh_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy")
endfunction()
