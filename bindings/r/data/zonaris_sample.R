# The bundled codominant sample (examples/codominant.csv of the repository):
# 198 individuals, 8 loci written a/b, coordinates x and y. The package holds
# the file in extdata; while the package is being built it is read from the
# source folder (R runs this file from data/).
zonaris_sample <- utils::read.csv(
  if (nzchar(system.file("extdata", "codominant.csv", package = "zonaris"))) {
    system.file("extdata", "codominant.csv", package = "zonaris")
  } else {
    file.path("..", "inst", "extdata", "codominant.csv")
  }, row.names = "id", stringsAsFactors = FALSE)
attr(zonaris_sample, "zonaris_kind") <- "codominant"
