# A PLINK 1 fileset, X.bed beside X.bim and X.fam: the bed memory-mapped by
# the analysis library and read in place (2 bits a genotype, never doubles),
# the individuals of the .fam placed by their rows of `coordinates` (matched
# by `id_column` to the .fam's IID), the variants of the .bim labelled by
# their A2 and A1 alleles, numbered A2 first as zonaris-map numbers them.

.zn_bed_table <- function(path, fields, what) {
  if (!file.exists(path)) .zn_fail("x", sprintf("no %s file '%s' beside the bed", what, path))
  table <- utils::read.table(path, colClasses = "character", comment.char = "", quote = "")
  if (ncol(table) != length(fields)) {
    .zn_fail("x", sprintf("%s: %d fields a line where a %s file has %d (%s)", path, ncol(table),
                          what, length(fields), paste(fields, collapse = ", ")))
  }
  stats::setNames(table, fields)
}

.zn_from_bed <- function(path, coordinates, id_column, x_column, y_column) {
  prefix <- sub("[.]bed$", "", path, ignore.case = TRUE)
  bim_path <- paste0(prefix, ".bim")
  fam_path <- paste0(prefix, ".fam")
  bim <- .zn_bed_table(bim_path, c("chromosome", "ID", "cM", "position", "A1", "A2"), "bim")
  fam <- .zn_bed_table(fam_path, c("FID", "IID", "father", "mother", "sex", "phenotype"), "fam")
  if (is.null(coordinates)) {
    .zn_fail("coordinates", sprintf("a bed file needs the individuals' positions: a data frame with columns '%s', '%s' and '%s'",
                                    id_column, x_column, y_column))
  }
  coordinates <- as.data.frame(coordinates, stringsAsFactors = FALSE)
  for (column in c(id_column, x_column, y_column)) {
    if (!column %in% names(coordinates)) .zn_fail("coordinates", sprintf("no column '%s'", column))
  }
  row <- match(fam$IID, as.character(coordinates[[id_column]]))
  if (anyNA(row)) {
    .zn_fail("coordinates", sprintf("no row for individual '%s' of %s", fam$IID[is.na(row)][1L], fam_path))
  }
  coords <- .zn_coordinates(coordinates[row, , drop = FALSE], x_column, y_column)
  bed <- .Call(zn_bed_open, path.expand(path), nrow(fam), nrow(bim))
  if (is.list(bed)) .zn_library_error(bed, c(bed = "x"))
  names <- ifelse(bim$ID == ".", paste0(bim$chromosome, ":", bim$position), bim$ID)
  .zn_compact_samples(coords, bed, bim$A1, bim$A2, names, "x")
}
