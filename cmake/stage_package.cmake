# Copies the libraries' sources into a package, as the manifest that
# cmake/package_sources.cmake wrote at configure time names them:
#   cmake -DMANIFEST=<build>/package_sources.cmake -DLAYOUT=r|python
#         -DDESTINATION=<folder> [-DEXTRA_EXPORTS=<file>] -P stage_package.cmake
# Both layouts get include/*.h, every listed source and every header of the
# libraries' folders (headers are not listed in the targets, and one too many
# costs nothing).
#   r       also exports.map, the version script of the package's one shared
#           object (the libraries' exported names and the names listed in
#           EXTRA_EXPORTS), sources.mk (the objects and the options for
#           src/Makevars) and, for sources with options of their own,
#           rules-<processor>.mk, which configure appends on that processor.
#   python  also the CMake lists, so that the package builds the libraries
#           with CMake as the repository does, and the LICENSE.
cmake_minimum_required(VERSION 3.18)
foreach(required MANIFEST LAYOUT DESTINATION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "stage_package.cmake: -D${required}=... is required")
  endif()
endforeach()
if(NOT LAYOUT MATCHES "^(r|python)$")
  message(FATAL_ERROR "stage_package.cmake: LAYOUT is r or python, not '${LAYOUT}'")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "stage_package.cmake: no ${MANIFEST}: a configure of the project with "
                      "CMake 3.18 or later writes it (cmake/package_sources.cmake)")
endif()
include("${MANIFEST}")
set(root "${zonaris_package_root}")

function(stage_files)
  foreach(path IN LISTS ARGN)
    get_filename_component(folder "${DESTINATION}/${path}" DIRECTORY)
    file(COPY "${root}/${path}" DESTINATION "${folder}")
  endforeach()
endfunction()

file(GLOB public_headers RELATIVE "${root}" "${root}/include/*.h")
stage_files(${public_headers})
set(all_sources "")
foreach(part IN LISTS zonaris_package_parts)
  list(APPEND all_sources ${zonaris_package_${part}_sources})
  get_filename_component(folder "${zonaris_package_${part}_listfile}" DIRECTORY)
  file(GLOB_RECURSE headers RELATIVE "${root}" "${root}/${folder}/*.hpp" "${root}/${folder}/*.h")
  stage_files(${zonaris_package_${part}_sources} ${headers})
  if(LAYOUT STREQUAL "python")
    stage_files(${zonaris_package_${part}_listfile})
  endif()
endforeach()
set(export_names "")
foreach(script IN LISTS zonaris_package_exports)
  # The names between "global:" and "local:", one "name;" a line.
  file(READ "${root}/${script}" text)
  string(REGEX MATCH "global:([^:]*)local:" block "${text}")
  string(REGEX MATCHALL "[A-Za-z_*][A-Za-z0-9_*]*" names "${CMAKE_MATCH_1}")
  list(APPEND export_names ${names})
endforeach()

if(LAYOUT STREQUAL "python")
  file(GLOB cmake_files RELATIVE "${root}" "${root}/cmake/*")
  stage_files(CMakeLists.txt LICENSE ${cmake_files} ${zonaris_package_exports})
  return()
endif()

# R: one shared object holds both libraries and the package's glue.
if(DEFINED EXTRA_EXPORTS)
  file(STRINGS "${EXTRA_EXPORTS}" extra REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  list(APPEND export_names ${extra})
endif()
string(REPLACE ";" ";\n    " globals "${export_names}")
file(WRITE "${DESTINATION}/exports.map" "{\n  global:\n    ${globals};\n  local: *;\n};\n")

# Paths in src/Makevars are relative to the package's src/, which holds DESTINATION.
get_filename_component(prefix "${DESTINATION}" NAME)
set(objects "")
set(rules "")
foreach(source IN LISTS all_sources)
  string(REGEX REPLACE "\\.[^.]+$" ".o" object "${prefix}/${source}")
  list(APPEND objects "${object}")
  if(DEFINED zonaris_package_options_${source})
    string(REPLACE ";" " " own "${zonaris_package_options_${source}}")
    set(compile "$(CXX) $(ALL_CPPFLAGS) $(ALL_CXXFLAGS)")
    if(source MATCHES "\\.c$")
      set(compile "$(CC) $(ALL_CPPFLAGS) $(ALL_CFLAGS)")
    endif()
    string(APPEND rules "${object}: ${prefix}/${source}\n"
           "\t${compile} ${own} -c ${prefix}/${source} -o ${object}\n")
  endif()
endforeach()
# One set of options for every object: each part's definitions and options
# (the parts' definitions only decide which declarations are exported).
set(definitions "")
set(options "")
foreach(part IN LISTS zonaris_package_parts)
  foreach(definition IN LISTS zonaris_package_${part}_definitions)
    list(APPEND definitions "-D${definition}")
  endforeach()
  list(APPEND options ${zonaris_package_${part}_options})
endforeach()
list(REMOVE_DUPLICATES definitions)
list(REMOVE_DUPLICATES options)
string(REPLACE ";" " \\\n  " objects "${objects}")
string(REPLACE ";" " " definitions "${definitions}")
string(REPLACE ";" " " options "${options}")
string(REPLACE ";" " " numerics "${zonaris_package_numerics}")
string(REPLACE ";" " " hidden "${zonaris_package_hidden}")
file(WRITE "${DESTINATION}/sources.mk"
  "# Written by cmake/stage_package.cmake from the CMake lists: do not edit.\n"
  "ZONARIS_STAGED_ON = ${zonaris_package_processor}\n"
  "ZONARIS_OBJECTS = \\\n  ${objects}\n"
  "ZONARIS_DEFINITIONS = ${definitions}\n"
  "ZONARIS_OPTIONS = ${options}\n"
  "ZONARIS_NUMERICS = ${numerics}\n"
  "ZONARIS_HIDDEN = ${hidden}\n")
if(rules)
  file(WRITE "${DESTINATION}/rules-${zonaris_package_processor}.mk"
    "# Sources with options of their own on ${zonaris_package_processor} (cmake/stage_package.cmake).\n"
    "${rules}")
endif()
