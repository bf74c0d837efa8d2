# The bundled codominant sample (examples/codominant.csv of the repository):
# 198 individuals, 8 loci written a/b, coordinates x and y.
zonaris_sample <- utils::read.csv(system.file("extdata", "codominant.csv", package = "zonaris"),
                                  row.names = "id", stringsAsFactors = FALSE)
attr(zonaris_sample, "zonaris_kind") <- "codominant"
