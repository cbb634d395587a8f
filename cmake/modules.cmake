# Every folder under src/ with a CMakeLists.txt is one module: an object library registered here.
# Components register themselves with static initialisers, so executables take the object files
# of every module they need (wh_link_modules) instead of linking archives, which would drop them.

# -Wno-restrict: GCC 12 reports "literal" + std::string as overlapping copies at -O2 (a known
# false positive of its string inlining). -Wno-subobject-linkage: in a batch of files (unity
# build) GCC takes each file for a header and warns about a coroutine's frame holding a type local
# to that file.
set(WH_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND WH_WARNINGS -Wno-restrict -Wno-subobject-linkage)
endif()

#   wh_add_module(wh_physics SOURCES a.cpp b.cpp LIBS wh_core Bullet...)
function(wh_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${M_SOURCES})
  # Compiled in batches of eight files, as the tests are: a module's files share most headers.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${WH_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_LIBS})
  set(deps "")
  foreach(lib IN LISTS M_LIBS)
    if(lib MATCHES "^wh_")
      list(APPEND deps ${lib})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY WH_DEPS_${name} "${deps}")
  set_property(GLOBAL APPEND PROPERTY WH_MODULES ${name})
endfunction()

# Links `target` with the given modules and every module they need. "wh_all" means all modules.
function(wh_link_modules target)
  set(todo ${ARGN})
  if("wh_all" IN_LIST todo)
    get_property(todo GLOBAL PROPERTY WH_MODULES)
  endif()
  set(done "")
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST done)
      list(APPEND done ${m})
      get_property(d GLOBAL PROPERTY WH_DEPS_${m})
      list(APPEND todo ${d})
    endif()
  endwhile()
  foreach(m IN LISTS done)
    target_link_libraries(${target} PRIVATE ${m})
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
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:wh_testsupport>)
  target_compile_options(${name} PRIVATE ${WH_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  # Test files share most of their headers (gtest, the engine): compiled in batches, each header
  # is parsed once a batch instead of once a file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  wh_link_modules(${name} wh_core ${T_MODULES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;WAKEHOUSE_ASSETS=${CMAKE_SOURCE_DIR}/assets")
endfunction()
