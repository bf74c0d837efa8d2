# Flags every target of the project links, so that none can miss them.

# Exact numerics: results are compared bit for bit across builds, so a
# product must never be fused into an addition and no reassociation is
# allowed. These come after the user's CMAKE_CXX_FLAGS on the command line and
# therefore win over -O3 -march=native or a stray -ffast-math.
# The packages compile the same sources outside CMake and take these options
# from here (cmake/package_sources.cmake).
set(zonaris_numerics_options -ffp-contract=off -fno-fast-math)
add_library(zonaris_numerics INTERFACE)
add_library(zonaris::numerics ALIAS zonaris_numerics)
target_compile_options(zonaris_numerics INTERFACE
  $<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>,$<COMPILE_LANG_AND_ID:C,GNU,Clang,AppleClang>>:${zonaris_numerics_options}>)
target_compile_features(zonaris_numerics INTERFACE cxx_std_17)

add_library(zonaris_warnings INTERFACE)
if(ZONARIS_DEVELOPER)
  target_compile_options(zonaris_warnings INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall;-Wextra;-Wpedantic;-Wconversion;-Wsign-conversion;-Wshadow;-Wdouble-promotion>
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall;-Wextra;-Wpedantic>)
endif()
if(ZONARIS_WERROR)
  target_compile_options(zonaris_warnings INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Werror> $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Werror>)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
