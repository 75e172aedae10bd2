# Benchmarks: bench/*.cpp, one executable each, built in the release build.
find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(bench_source IN LISTS bench_sources)
  get_filename_component(bench ${bench_source} NAME_WE)
  add_executable(${bench} ${bench_source})
  target_link_libraries(${bench} PRIVATE revaz_app benchmark::benchmark)
  # Benchmarks may drive the code with the tests' generators (release builds always have tests).
  if(TARGET revaz_test_support)
    target_link_libraries(${bench} PRIVATE revaz_test_support)
  endif()
  target_compile_definitions(${bench} PRIVATE REVAZ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endforeach()
