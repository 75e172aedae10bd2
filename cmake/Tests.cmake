# One GoogleTest binary per subsystem (tests/NAME/**/*.cpp -> NAME_tests), a support library of
# test-only helpers (tests/support/*.cpp) and test-only tools (tests/support/tools/*.cpp, one
# executable each).
if(WIN32)
  # Debian's GoogleTest sources, built with the cross compiler (its packaged libraries are Linux ones).
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Paths compiled into the tests are seen by the program under test: under Wine, a Unix path is
# reached through the drive Z:, which maps /.
set(test_path_root "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(test_path_root "Z:")
endif()

file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
if(NOT support_sources)
  set(support_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
endif()
add_library(revaz_test_support STATIC ${support_sources})
target_include_directories(revaz_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(revaz_test_support PUBLIC revaz_app GTest::gtest)
target_compile_definitions(revaz_test_support PUBLIC
  REVAZ_TEST_DATA_DIR="${test_path_root}${PROJECT_SOURCE_DIR}/tests/data"
  REVAZ_BINARY_DIR="${test_path_root}${PROJECT_BINARY_DIR}")

file(GLOB tool_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/tools/*.cpp)
foreach(tool_source IN LISTS tool_sources)
  get_filename_component(tool ${tool_source} NAME_WE)
  add_executable(${tool} ${tool_source})
  target_link_libraries(${tool} PRIVATE revaz_test_support)
endforeach()

foreach(name platform sdk recording sim analysis app)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE revaz_test_support GTest::gtest_main)
    # Tests that run the program or a tool find them next to the test binary.
    add_dependencies(${name}_tests re-vaz)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endforeach()
