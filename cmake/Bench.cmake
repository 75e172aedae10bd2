# Benchmarks: bench/*.cpp, one executable each, built in the release build.
find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(bench_source IN LISTS bench_sources)
  get_filename_component(bench ${bench_source} NAME_WE)
  add_executable(${bench} ${bench_source})
  target_link_libraries(${bench} PRIVATE revaz_app benchmark::benchmark)
  target_compile_definitions(${bench} PRIVATE REVAZ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endforeach()
