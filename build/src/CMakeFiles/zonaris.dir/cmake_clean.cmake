file(REMOVE_RECURSE
  "zonaris.pdb"
  "zonaris.so"
  "zonaris.so.1.0.0"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zonaris.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
