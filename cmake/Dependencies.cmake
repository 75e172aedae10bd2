# Third-party libraries, each behind a revaz:: target so the subsystems do not care how a
# library was found (Debian packages on Linux, a cross-built prefix for Windows).
find_package(Threads REQUIRED)

if(WIN32)
  # Built by scripts/setup-windows.sh: static zstd and libyaml in a prefix, and links to the
  # header-only libraries' Debian headers (the cross build must never see /usr/include).
  set(REVAZ_WINDOWS_DEPS ${PROJECT_SOURCE_DIR}/build/windows-deps CACHE PATH
      "Cross-built libraries and header links for the Windows build")
  set(deps_prefix ${REVAZ_WINDOWS_DEPS}/prefix)
  set(header_links ${REVAZ_WINDOWS_DEPS}/header-links)
  foreach(needed ${deps_prefix}/lib/libzstd.a ${deps_prefix}/lib/libyaml.a
                 ${header_links}/nlohmann ${header_links}/fmt ${header_links}/CLI)
    if(NOT EXISTS ${needed})
      message(FATAL_ERROR "${needed} is missing: run scripts/setup.sh")
    endif()
  endforeach()

  set(ZLIB_USE_STATIC_LIBS ON)  # otherwise the .exe would need zlib1.dll
  find_package(ZLIB REQUIRED)
  add_library(revaz::zlib ALIAS ZLIB::ZLIB)

  add_library(revaz_zstd STATIC IMPORTED)
  set_target_properties(revaz_zstd PROPERTIES
    IMPORTED_LOCATION ${deps_prefix}/lib/libzstd.a
    INTERFACE_INCLUDE_DIRECTORIES ${deps_prefix}/include)
  add_library(revaz::zstd ALIAS revaz_zstd)

  add_library(revaz_yaml STATIC IMPORTED)
  set_target_properties(revaz_yaml PROPERTIES
    IMPORTED_LOCATION ${deps_prefix}/lib/libyaml.a
    INTERFACE_INCLUDE_DIRECTORIES ${deps_prefix}/include
    INTERFACE_COMPILE_DEFINITIONS YAML_DECLARE_STATIC)
  add_library(revaz::yaml ALIAS revaz_yaml)

  add_library(revaz_header_links INTERFACE)
  target_include_directories(revaz_header_links SYSTEM INTERFACE ${header_links})
  add_library(revaz_fmt INTERFACE)
  target_link_libraries(revaz_fmt INTERFACE revaz_header_links)
  target_compile_definitions(revaz_fmt INTERFACE FMT_HEADER_ONLY)
  add_library(revaz::fmt ALIAS revaz_fmt)
else()
  find_package(PkgConfig REQUIRED)

  find_package(ZLIB REQUIRED)
  add_library(revaz::zlib ALIAS ZLIB::ZLIB)

  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  add_library(revaz::zstd ALIAS PkgConfig::ZSTD)

  pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
  add_library(revaz::yaml ALIAS PkgConfig::YAML)

  find_package(fmt REQUIRED)
  add_library(revaz::fmt ALIAS fmt::fmt)
endif()

# nlohmann-json and CLI11 are header-only: in the system include folder on Linux, behind the
# header links on Windows.
add_library(revaz_json INTERFACE)
add_library(revaz::json ALIAS revaz_json)
add_library(revaz_cli11 INTERFACE)
add_library(revaz::cli11 ALIAS revaz_cli11)
if(WIN32)
  target_link_libraries(revaz_json INTERFACE revaz_header_links)
  target_link_libraries(revaz_cli11 INTERFACE revaz_header_links)
endif()
