# libFuzzer targets: fuzz/*.cpp, one executable each; scripts/test.sh runs each for a bounded time.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
foreach(fuzz_source IN LISTS fuzz_sources)
  get_filename_component(target ${fuzz_source} NAME_WE)
  add_executable(${target} ${fuzz_source})
  target_link_libraries(${target} PRIVATE revaz_app)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
