# The R package and the Python source distribution compile the libraries'
# sources outside this build. What they compile, and with which options, is
# read here from the targets themselves and written at configure time to
# package_sources.cmake in the build folder, so that a source file or a flag
# added to the CMake lists reaches both packages with no other edit.
# cmake/stage_package.cmake copies what it names into a package.
#
# The manifest is a CMake script of set() lines:
#   zonaris_package_root        the source tree it was read from
#   zonaris_package_processor   CMAKE_SYSTEM_PROCESSOR (per-file options hold there)
#   zonaris_package_numerics    options every C and C++ file is compiled with
#   zonaris_package_hidden      options that hide the libraries' internals
#   zonaris_package_libraries   the libraries, each with
#     zonaris_package_<lib>_listfile     its CMakeLists.txt
#     zonaris_package_<lib>_sources      its sources (paths from the root)
#     zonaris_package_<lib>_definitions  its compile definitions
#     zonaris_package_<lib>_exports      its linker version script
#   zonaris_package_options_<source>     a source's own compile options

if(CMAKE_VERSION VERSION_LESS 3.18)
  # Reading a source's properties from another folder needs 3.18.
  message(STATUS "CMake ${CMAKE_VERSION}: no package_sources.cmake (the packages' staging needs 3.18)")
  return()
endif()

function(zonaris_relative_to_root out folder paths)
  set(relative "")
  foreach(path IN LISTS paths)
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${folder}")
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    list(APPEND relative "${path}")
  endforeach()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# zonaris_write_package_sources(<file> <name> <shared target> <objects target> ...)
function(zonaris_write_package_sources file)
  set(text "# Written by cmake/package_sources.cmake at configure time: do not edit.\n")
  string(APPEND text "set(zonaris_package_root \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(zonaris_package_processor \"${CMAKE_SYSTEM_PROCESSOR}\")\n")
  string(APPEND text "set(zonaris_package_numerics \"${zonaris_numerics_options}\")\n")
  set(names "")
  set(hidden "")
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET ARGN ${i} name)
    list(GET ARGN ${j} shared)
    list(GET ARGN ${k} objects)
    list(APPEND names ${name})
    get_target_property(folder ${objects} SOURCE_DIR)
    get_target_property(sources ${objects} SOURCES)
    get_target_property(definitions ${objects} COMPILE_DEFINITIONS)
    get_target_property(exports ${shared} LINK_DEPENDS)
    get_target_property(visibility ${objects} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${objects} VISIBILITY_INLINES_HIDDEN)
    if(visibility STREQUAL "hidden")
      list(APPEND hidden -fvisibility=hidden)
    endif()
    if(inlines)
      list(APPEND hidden -fvisibility-inlines-hidden)
    endif()
    foreach(source IN LISTS sources)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
      get_property(options SOURCE "${source}" DIRECTORY "${folder}" PROPERTY COMPILE_OPTIONS)
      if(options)
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${source}")
        string(APPEND text "set(zonaris_package_options_${path} \"${options}\")\n")
      endif()
    endforeach()
    zonaris_relative_to_root(sources "${folder}" "${sources}")
    zonaris_relative_to_root(listfile "${folder}" CMakeLists.txt)
    if(exports)
      zonaris_relative_to_root(exports "${folder}" "${exports}")
    else()
      set(exports "")
    endif()
    if(NOT definitions)
      set(definitions "")
    endif()
    string(APPEND text "set(zonaris_package_${name}_listfile \"${listfile}\")\n")
    string(APPEND text "set(zonaris_package_${name}_sources \"${sources}\")\n")
    string(APPEND text "set(zonaris_package_${name}_definitions \"${definitions}\")\n")
    string(APPEND text "set(zonaris_package_${name}_exports \"${exports}\")\n")
  endforeach()
  list(REMOVE_DUPLICATES hidden)
  string(APPEND text "set(zonaris_package_hidden \"${hidden}\")\n")
  string(APPEND text "set(zonaris_package_libraries \"${names}\")\n")
  file(WRITE "${file}" "${text}")
endfunction()

zonaris_write_package_sources("${PROJECT_BINARY_DIR}/package_sources.cmake"
  core zonaris zonaris_objects
  analysis zonaris_analysis zonaris_analysis_objects)
