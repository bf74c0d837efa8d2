
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/matrix/inverse.cpp" "src/CMakeFiles/zonaris_objects.dir/matrix/inverse.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/matrix/inverse.cpp.o.d"
  "/work/main/src/matrix/products.cpp" "src/CMakeFiles/zonaris_objects.dir/matrix/products.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/matrix/products.cpp.o.d"
  "/work/main/src/regression/design.cpp" "src/CMakeFiles/zonaris_objects.dir/regression/design.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/regression/design.cpp.o.d"
  "/work/main/src/regression/direction.cpp" "src/CMakeFiles/zonaris_objects.dir/regression/direction.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/regression/direction.cpp.o.d"
  "/work/main/src/regression/slope_chain.cpp" "src/CMakeFiles/zonaris_objects.dir/regression/slope_chain.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/regression/slope_chain.cpp.o.d"
  "/work/main/src/regression/weights.cpp" "src/CMakeFiles/zonaris_objects.dir/regression/weights.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/regression/weights.cpp.o.d"
  "/work/main/src/surfaces/allelic.cpp" "src/CMakeFiles/zonaris_objects.dir/surfaces/allelic.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/surfaces/allelic.cpp.o.d"
  "/work/main/src/surfaces/wombling.cpp" "src/CMakeFiles/zonaris_objects.dir/surfaces/wombling.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/surfaces/wombling.cpp.o.d"
  "/work/main/src/systemic/aflp.cpp" "src/CMakeFiles/zonaris_objects.dir/systemic/aflp.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/systemic/aflp.cpp.o.d"
  "/work/main/src/systemic/codo.cpp" "src/CMakeFiles/zonaris_objects.dir/systemic/codo.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/systemic/codo.cpp.o.d"
  "/work/main/src/systemic/quantit.cpp" "src/CMakeFiles/zonaris_objects.dir/systemic/quantit.cpp.o" "gcc" "src/CMakeFiles/zonaris_objects.dir/systemic/quantit.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
