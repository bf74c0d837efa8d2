# boundaries(): zonaris-map's table of boundary objects bit for bit, and
# outlines that cover each object's cells.

test_that("the boundary objects are zonaris-map's", {
  program <- Sys.getenv("ZONARIS_MAP")
  if (!nzchar(program) || !file.exists(program)) skip("needs zonaris-map (ZONARIS_MAP)")
  table <- source_file("examples", "codominant.csv")
  out <- tempfile("map")
  status <- system2(program, c(shQuote(table), "--kind", "codominant", "--ignore", "id",
                               "--bandwidth", "10", "--cells", "40", "--permutations", "49",
                               "--seed", "3", "--cluster-z", "2.5", "--picture", "none", "--quiet",
                               "--out", out))
  expect_equal(status, 0L)
  lines <- utils::read.csv(file.path(out, "systemic_boundaries.csv"), colClasses = "character")
  numbers <- zonaris_internal(".zn_read_numbers")
  data <- utils::read.csv(table, row.names = "id", stringsAsFactors = FALSE)
  tested <- permutation_test(data, bandwidth = 10, kind = "codominant", cells = 40L,
                             permutations = 49L, seed = 3, cluster_z = 2.5, threads = 2L,
                             progress = FALSE)
  got <- as.data.frame(boundaries(tested))
  expect_true(nrow(got) > 0L)
  expect_identical(nrow(got), nrow(lines))
  for (column in setdiff(names(lines), "length")) {
    if (startsWith(column, "variable_")) {
      expect_identical(got[[column]], lines[[column]], label = column)
    } else {
      expect_identical(as.double(got[[column]]), numbers(lines[[column]]), label = column)
    }
  }
  expect_output(print(tested), "boundary objects \\(touching cells with z >= 2.5\\)")
  if (requireNamespace("sf", quietly = TRUE)) {
    shapes <- boundaries(tested)
    expect_s3_class(shapes, "sf")
    expect_equal(as.numeric(sf::st_area(shapes)), got$area, tolerance = 1e-12)
  }
  expect_error(boundaries(NULL), "^result: ")
  expect_error(permutation_test(data, bandwidth = 10, kind = "codominant", cells = 10L,
                                permutations = 9L, cluster_z = Inf), "^cluster_z: ")
})
