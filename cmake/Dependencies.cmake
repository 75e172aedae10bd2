# Third-party libraries, each behind a revaz:: target so the subsystems do not care how a
# library was found (Debian packages on Linux, a cross-built prefix for Windows).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(ZLIB REQUIRED)
add_library(revaz::zlib ALIAS ZLIB::ZLIB)

pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
add_library(revaz::zstd ALIAS PkgConfig::ZSTD)

pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
add_library(revaz::yaml ALIAS PkgConfig::YAML)

find_package(fmt REQUIRED)
add_library(revaz::fmt ALIAS fmt::fmt)

# nlohmann-json and CLI11 are header-only; their headers sit in the system include folder.
add_library(revaz_json INTERFACE)
add_library(revaz::json ALIAS revaz_json)
add_library(revaz_cli11 INTERFACE)
add_library(revaz::cli11 ALIAS revaz_cli11)
