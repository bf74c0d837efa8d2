# The R package and the Python source distribution compile the libraries'
# sources outside this build. What they compile, and with which options, is
# read here from the targets themselves and written at configure time to
# package_sources.cmake in the build folder, so that a source file, an object
# library or a flag added to the CMake lists reaches both packages with no
# other edit. cmake/stage_package.cmake copies what it names into a package.
#
# The manifest is a CMake script of set() lines:
#   zonaris_package_root        the source tree it was read from
#   zonaris_package_processor   CMAKE_SYSTEM_PROCESSOR (per-file options hold there)
#   zonaris_package_numerics    options every C and C++ file is compiled with
#   zonaris_package_hidden      options that hide the libraries' internals
#   zonaris_package_exports     the shared libraries' linker version scripts
#   zonaris_package_parts       the object libraries they are made of, each with
#     zonaris_package_<part>_listfile     the CMakeLists.txt that defines it
#     zonaris_package_<part>_sources      its sources (paths from the root)
#     zonaris_package_<part>_definitions  its compile definitions
#     zonaris_package_<part>_options      its compile options
#   zonaris_package_options_<source>      a source's own compile options
# Paths are relative to the root.

if(CMAKE_VERSION VERSION_LESS 3.18)
  # Reading a source's properties from another folder needs 3.18.
  message(STATUS "CMake ${CMAKE_VERSION}: no package_sources.cmake (the packages' staging needs 3.18)")
  return()
endif()

# zonaris_from_root(<out> <folder> <paths>...): the paths, relative to folder
# when not absolute, as paths from the project's root.
function(zonaris_from_root out folder)
  set(relative "")
  foreach(path IN LISTS ARGN)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${folder}")
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    list(APPEND relative "${path}")
  endforeach()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# zonaris_write_package_sources(<file> <shared library>...): the manifest of
# what the shared libraries are built from; each must be made of object
# libraries alone ($<TARGET_OBJECTS:...>), as the packages compile those.
function(zonaris_write_package_sources file)
  set(text "# Written by cmake/package_sources.cmake at configure time: do not edit.\n")
  string(APPEND text "set(zonaris_package_root \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(zonaris_package_processor \"${CMAKE_SYSTEM_PROCESSOR}\")\n")
  string(APPEND text "set(zonaris_package_numerics \"${zonaris_numerics_options}\")\n")
  set(parts "")
  set(exports "")
  foreach(shared IN LISTS ARGN)
    get_target_property(folder ${shared} SOURCE_DIR)
    get_target_property(scripts ${shared} LINK_DEPENDS)
    if(scripts)
      zonaris_from_root(scripts "${folder}" ${scripts})
      list(APPEND exports ${scripts})
    endif()
    get_target_property(sources ${shared} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
        list(APPEND parts ${CMAKE_MATCH_1})
      else()
        message(FATAL_ERROR "package_sources.cmake: ${shared} compiles ${source} itself; "
                            "put it in an object library, which the packages compile too")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES parts)
  list(REMOVE_DUPLICATES exports)

  set(hidden "")
  foreach(part IN LISTS parts)
    get_target_property(folder ${part} SOURCE_DIR)
    get_target_property(sources ${part} SOURCES)
    get_target_property(definitions ${part} COMPILE_DEFINITIONS)
    get_target_property(options ${part} COMPILE_OPTIONS)
    foreach(value IN ITEMS definitions options)
      if(NOT ${value})
        set(${value} "")
      elseif(${value} MATCHES "\\$<")
        message(FATAL_ERROR "package_sources.cmake: ${part}'s ${value} hold a generator "
                            "expression, which the packages cannot evaluate: ${${value}}")
      endif()
    endforeach()
    get_target_property(visibility ${part} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${part} VISIBILITY_INLINES_HIDDEN)
    if(visibility STREQUAL "hidden")
      list(APPEND hidden -fvisibility=hidden)
    endif()
    if(inlines)
      list(APPEND hidden -fvisibility-inlines-hidden)
    endif()
    foreach(source IN LISTS sources)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
      get_property(own SOURCE "${source}" DIRECTORY "${folder}" PROPERTY COMPILE_OPTIONS)
      if(own)
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${source}")
        string(APPEND text "set(zonaris_package_options_${path} \"${own}\")\n")
      endif()
    endforeach()
    zonaris_from_root(sources "${folder}" ${sources})
    zonaris_from_root(listfile "${folder}" CMakeLists.txt)
    string(APPEND text "set(zonaris_package_${part}_listfile \"${listfile}\")\n")
    string(APPEND text "set(zonaris_package_${part}_sources \"${sources}\")\n")
    string(APPEND text "set(zonaris_package_${part}_definitions \"${definitions}\")\n")
    string(APPEND text "set(zonaris_package_${part}_options \"${options}\")\n")
  endforeach()
  list(REMOVE_DUPLICATES hidden)
  string(APPEND text "set(zonaris_package_hidden \"${hidden}\")\n")
  string(APPEND text "set(zonaris_package_exports \"${exports}\")\n")
  string(APPEND text "set(zonaris_package_parts \"${parts}\")\n")
  file(WRITE "${file}" "${text}")
endfunction()

zonaris_write_package_sources("${PROJECT_BINARY_DIR}/package_sources.cmake" zonaris zonaris_analysis)
