file(REMOVE_RECURSE
  "libzonaris_core.a"
  "libzonaris_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/zonaris_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
