#----------------------------------------------------------------
# Generated CMake target import file for configuration "Release".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "zonaris::zonaris" for configuration "Release"
set_property(TARGET zonaris::zonaris APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(zonaris::zonaris PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/zonaris.so.1.0.0"
  IMPORTED_SONAME_RELEASE "zonaris.so.1.0.0"
  )

list(APPEND _cmake_import_check_targets zonaris::zonaris )
list(APPEND _cmake_import_check_files_for_zonaris::zonaris "${_IMPORT_PREFIX}/lib/zonaris.so.1.0.0" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
