file(REMOVE_RECURSE
  "CMakeFiles/zonaris_objects.dir/matrix/inverse.cpp.o"
  "CMakeFiles/zonaris_objects.dir/matrix/inverse.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/matrix/products.cpp.o"
  "CMakeFiles/zonaris_objects.dir/matrix/products.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/regression/design.cpp.o"
  "CMakeFiles/zonaris_objects.dir/regression/design.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/regression/direction.cpp.o"
  "CMakeFiles/zonaris_objects.dir/regression/direction.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/regression/slope_chain.cpp.o"
  "CMakeFiles/zonaris_objects.dir/regression/slope_chain.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/regression/weights.cpp.o"
  "CMakeFiles/zonaris_objects.dir/regression/weights.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/surfaces/allelic.cpp.o"
  "CMakeFiles/zonaris_objects.dir/surfaces/allelic.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/surfaces/wombling.cpp.o"
  "CMakeFiles/zonaris_objects.dir/surfaces/wombling.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/systemic/aflp.cpp.o"
  "CMakeFiles/zonaris_objects.dir/systemic/aflp.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/systemic/codo.cpp.o"
  "CMakeFiles/zonaris_objects.dir/systemic/codo.cpp.o.d"
  "CMakeFiles/zonaris_objects.dir/systemic/quantit.cpp.o"
  "CMakeFiles/zonaris_objects.dir/systemic/quantit.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zonaris_objects.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
