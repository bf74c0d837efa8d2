# The readers of zonaris-map's inputs: sample tables, genotype files (VCF/BCF,
# genepop, PLINK), coordinates, distance and mask files, with the grid the
# last two are read against. A library of their own, so that the fuzz stage
# links them without the drawing stack; included from here and from fuzz/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTSLIB REQUIRED IMPORTED_TARGET htslib)

set(zonaris_map_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(zonaris_map_readers STATIC
  ${zonaris_map_dir}/errors.cpp
  ${zonaris_map_dir}/numbers.cpp
  ${zonaris_map_dir}/input/csv_table.cpp
  ${zonaris_map_dir}/input/samples.cpp
  ${zonaris_map_dir}/input/text_cells.cpp
  ${zonaris_map_dir}/input/genotypes.cpp
  ${zonaris_map_dir}/grid/distances.cpp
  ${zonaris_map_dir}/input/strata.cpp
  ${zonaris_map_dir}/input/input_format.cpp
  ${zonaris_map_dir}/input/text_lines.cpp
  ${zonaris_map_dir}/input/coordinates.cpp
  ${zonaris_map_dir}/input/genotype_coder.cpp
  ${zonaris_map_dir}/input/genotype_codes.cpp
  ${zonaris_map_dir}/input/vcf_reader.cpp
  ${zonaris_map_dir}/input/genepop_reader.cpp
  ${zonaris_map_dir}/input/plink_reader.cpp
  ${zonaris_map_dir}/input/genotype_file.cpp
  ${zonaris_map_dir}/input/genotype_size.cpp
  ${zonaris_map_dir}/grid/grid.cpp
  ${zonaris_map_dir}/grid/mask.cpp
  ${zonaris_map_dir}/grid/listed_cells.cpp
  ${zonaris_map_dir}/grid/library_grid.cpp
)
# The readers code samples through the analysis library's table rules, and
# in its terms (its kinds of data, from zonaris_analysis.h).
target_include_directories(zonaris_map_readers PUBLIC ${zonaris_map_dir} ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(zonaris_map_readers
  PUBLIC zonaris::analysis
  PRIVATE PkgConfig::HTSLIB zonaris_numerics zonaris_warnings)
