# Tables of georeferenced individuals coded as the analysis library reads
# them, by the library's table rules (see ?zonaris_samples), which zonaris-map
# follows too, so that both give the same bits for the same table. R reads the
# table; the library reads its text cells, and its refusals are worded here
# with 1-based rows, the column's name and this package's arguments.

.zn_layouts <- c(auto = 0L, split = 1L, joined = 2L)

# A column as the text the library reads: numbers written with every digit
# (17 significant digits read back to the same double), NA as a missing cell.
.zn_text <- function(x) {
  if (is.factor(x)) return(as.character(x))
  if (is.character(x)) return(x)
  if (is.numeric(x)) return(ifelse(is.na(x), NA_character_, sprintf("%.17g", as.double(x))))
  as.character(x)
}

# The library's "{--flag value}" in this package's terms, "{on row R}" 1-based.
.zn_in_r_terms <- function(message) {
  tokens <- regmatches(message, gregexpr("\\{[^{}]*\\}", message))[[1L]]
  for (token in tokens) {
    inner <- substr(token, 2L, nchar(token) - 1L)
    spelled <- if (startsWith(inner, "on row ")) {
      sprintf("in row %d", as.integer(substring(inner, 8L)) + 1L)
    } else {
      parts <- strsplit(sub("^--", "", inner), " ", fixed = TRUE)[[1L]]
      name <- gsub("-", "_", parts[1L], fixed = TRUE)
      if (length(parts) > 1L) {
        sprintf("%s = \"%s\"", name, paste(parts[-1L], collapse = " "))
      } else if (name == "minus_one_as_missing") {
        "minus_one_as_missing = TRUE"
      } else {
        name
      }
    }
    message <- sub(token, spelled, message, fixed = TRUE)
  }
  message
}

# The value of a table call, or its refusal as an error naming `argument`, the
# 1-based row and the column's name.
.zn_table_result <- function(out, names, argument = "data") {
  if (is.null(out$argument)) return(out$value)
  if (out$status == -1L) stop("zonaris: out of memory", call. = FALSE)
  where <- character()
  if (out$row >= 0) where <- sprintf("row %d", as.integer(out$row) + 1L)
  if (out$column >= 0 && out$column < length(names)) {
    where <- c(where, sprintf("column '%s'", names[out$column + 1L]))
  }
  .zn_fail(argument, paste0(if (length(where)) paste0(paste(where, collapse = ", "), ": ") else "",
                            .zn_in_r_terms(out$message)))
}

.zn_table_options <- function(kind, genotypes = "auto", partial_genotypes = "refuse",
                              minus_one_as_missing = FALSE) {
  c(.zn_kinds[[kind]], .zn_layouts[[genotypes]], as.integer(partial_genotypes == "missing"),
    as.integer(isTRUE(minus_one_as_missing)), 1L)
}

# Numbers the allele labels of genotype columns (a list of vectors) by the
# library's rule. Returns list(codes = n_ind x n_col matrix, 0 missing; loci;
# n_alleles).
.zn_code_genotypes <- function(names, columns, genotypes = "auto", partial_genotypes = "refuse") {
  if (!is.character(partial_genotypes) || length(partial_genotypes) != 1L ||
      !partial_genotypes %in% c("refuse", "missing")) {
    .zn_fail("partial_genotypes", "must be \"refuse\" or \"missing\"")
  }
  if (!is.character(genotypes) || length(genotypes) != 1L || !genotypes %in% names(.zn_layouts)) {
    .zn_fail("genotypes", "must be \"auto\", \"joined\" or \"split\"")
  }
  names <- as.character(names)
  coded <- .zn_table_result(.Call(zn_table_genotypes, names, lapply(columns, .zn_text),
                                  .zn_table_options("codominant", genotypes, partial_genotypes)),
                            names)
  first <- cumsum(c(1L, coded[[2L]]))
  loci <- lapply(seq_along(coded[[3L]]), function(l) {
    list(name = coded[[3L]][l], labels = coded[[4L]][[l]], first_code = first[l])
  })
  list(codes = coded[[1L]], loci = loci, n_alleles = coded[[2L]])
}

# The label of locus `loc` that `allele` names: the same text, or the same
# number by the library's rule (120, 120.0 and "120" name one allele); NA if none.
.zn_allele_label <- function(loc, allele) {
  text <- .zn_text(allele)
  same <- which(loc$labels == text)
  if (!length(same)) {
    number <- .Call(zn_parse_numbers, text)
    if (!is.na(number)) same <- which(.Call(zn_parse_numbers, loc$labels) == number)
  }
  if (length(same)) loc$labels[same[1L]] else NA_character_
}

# Coordinates: numbers as they are, text by the library's rule; a factor's
# level codes are not coordinates, so a factor is refused.
.zn_coordinates <- function(x, x_column, y_column) {
  for (axis in c(x_column, y_column)) {
    if (is.factor(x[[axis]])) {
      .zn_fail("x", sprintf(paste0("column '%s' is a factor, whose level codes are not its values; ",
                                   "convert it with as.numeric(as.character(x$%s)), or read the ",
                                   "table with stringsAsFactors = FALSE"), axis, axis))
    }
  }
  if (is.numeric(x[[x_column]]) && is.numeric(x[[y_column]])) {
    return(cbind(as.double(x[[x_column]]), as.double(x[[y_column]])))
  }
  names <- c(x_column, y_column)
  .zn_table_result(.Call(zn_table_coordinates, names, lapply(names, function(n) .zn_text(x[[n]]))),
                   names, "x")
}

# Quantitative or dominant columns: numbers as they are, text (and factors'
# labels) by the library's rule; then the kind check.
.zn_values <- function(x, chosen, kind, minus_one_as_missing) {
  data <- matrix(NA_real_, nrow(x), length(chosen))
  text <- vapply(chosen, function(n) is.character(x[[n]]) || is.factor(x[[n]]), logical(1L))
  for (c in which(!text)) data[, c] <- as.double(x[[chosen[c]]])
  if (any(text)) {
    names <- chosen[text]
    data[, text] <- .zn_table_result(.Call(zn_table_values, names,
                                            lapply(names, function(n) .zn_text(x[[n]])),
                                            .zn_table_options(kind, minus_one_as_missing = minus_one_as_missing)),
                                      names)
  }
  if (kind == "quantitative") .zn_table_result(.Call(zn_check_kind, 0L, chosen, data), chosen)
  data
}

zonaris_samples <- function(x, kind = NULL, x_column = "x", y_column = "y", columns = NULL,
                            ignore = NULL, genotypes = "auto", partial_genotypes = "refuse",
                            minus_one_as_missing = FALSE, centre = FALSE, standardise = FALSE,
                            coordinates = NULL, id_column = "id") {
  if (inherits(x, "zonaris_samples")) return(x)
  if (is.character(x) && length(x) == 1L && grepl("[.]bed$", x, ignore.case = TRUE)) {
    return(.zn_from_bed(x, coordinates, id_column, x_column, y_column))
  }
  if (.zn_is_adegenet(x)) {
    s <- .zn_from_adegenet(x)
  } else {
    if (is.null(kind)) kind <- attr(x, "zonaris_kind")
    if (is.null(kind) || !kind %in% names(.zn_kinds)) {
      .zn_fail("kind", "give the kind of data: \"quantitative\", \"dominant\" or \"codominant\"")
    }
    if (is.matrix(x)) x <- as.data.frame(x, stringsAsFactors = FALSE)
    if (!is.data.frame(x)) .zn_fail("x", "must be a data frame, a matrix, or a genind, genpop or genlight object")
    for (axis in c(x_column, y_column)) {
      if (!axis %in% names(x)) .zn_fail("x", sprintf("no column '%s' (columns: %s)", axis, paste(names(x), collapse = ", ")))
    }
    if (any(c(x_column, y_column) %in% ignore)) .zn_fail("ignore", "names a coordinate column")
    chosen <- if (is.null(columns)) setdiff(names(x), c(x_column, y_column, ignore)) else columns
    if (!all(chosen %in% names(x))) .zn_fail("columns", sprintf("no column '%s'", setdiff(chosen, names(x))[1L]))
    if (!length(chosen)) .zn_fail("x", "has no data column besides the coordinates")
    coords <- .zn_coordinates(x, x_column, y_column)
    if (kind == "codominant") {
      coded <- .zn_code_genotypes(chosen, lapply(chosen, function(n) x[[n]]), genotypes, partial_genotypes)
      s <- list(kind = kind, coords = coords, data = coded$codes, loci = coded$loci,
                n_alleles = coded$n_alleles, variables = vapply(coded$loci, `[[`, "", "name"))
    } else {
      s <- list(kind = kind, coords = coords,
                data = .zn_values(x, chosen, kind, minus_one_as_missing), loci = list(),
                n_alleles = NULL, variables = chosen)
    }
  }
  s$minus_one_as_missing <- isTRUE(minus_one_as_missing)
  if (isTRUE(centre) || isTRUE(standardise)) {
    argument <- if (isTRUE(standardise)) "standardise" else "centre"
    if (s$kind != "quantitative") .zn_fail(argument, "applies to quantitative data only")
    s$data <- .zn_table_result(.Call(zn_centre_traits, s$data,
                                     c(as.integer(s$minus_one_as_missing), as.integer(isTRUE(standardise)))),
                               s$variables, argument)
  }
  colnames(s$coords) <- c("x", "y")
  structure(s, class = "zonaris_samples")
}

# Codominant samples from a matrix of each individual's (row's) copies of a
# SNP's A2 allele (column), as bigsnpr and a bed's readers give it: raw, or
# integer (turned into raw, a byte each, never doubles), 0, 1 or 2, missing
# 3 or NA. The library reads the raw matrix in place.
zonaris_genotype_matrix <- function(coords, genotypes, a1 = NULL, a2 = NULL,
                                    variables = colnames(genotypes)) {
  coords <- as.matrix(coords)
  if (!is.numeric(coords) || ncol(coords) != 2L) .zn_fail("coords", "must be a numeric matrix of two columns, x and y")
  if (!is.matrix(genotypes) || !(is.raw(genotypes) || is.integer(genotypes))) {
    .zn_fail("genotypes", "must be a raw or integer matrix of A2 copies (0, 1, 2; missing 3 or NA)")
  }
  if (nrow(genotypes) != nrow(coords)) {
    .zn_fail("genotypes", sprintf("has %d rows, but coords %d individuals", nrow(genotypes), nrow(coords)))
  }
  if (!ncol(genotypes)) .zn_fail("genotypes", "has no locus")
  data <- genotypes
  if (is.integer(genotypes)) {
    data <- genotypes
    data[is.na(data)] <- 3L
    if (any(data < 0L | data > 3L)) .zn_fail("genotypes", "holds a value other than 0, 1, 2, 3 or NA")
    data <- matrix(as.raw(data), nrow(genotypes))
  }
  .zn_compact_samples(coords, data, a1, a2, variables, "genotypes")
}

# Codominant samples of compact genotypes, a raw matrix of A2 copies or a
# mapped bed, their alleles numbered by the library (A2, then A1, each only
# when carried) and labelled by `a2` and `a1` (default "A2" and "A1").
# `argument` names the genotypes in a refusal.
.zn_compact_samples <- function(coords, data, a1, a2, variables, argument) {
  numbers <- .Call(zn_dosage_numbers, data)
  if (is.list(numbers)) .zn_library_error(numbers, c(genotypes = argument))
  n_loci <- ncol(numbers)
  if (is.null(variables)) variables <- as.character(seq_len(n_loci))
  for (given in list(list("variables", variables), list("a1", a1), list("a2", a2))) {
    if (!is.null(given[[2L]]) && length(given[[2L]]) != n_loci) {
      .zn_fail(given[[1L]], sprintf("needs %d entries, one per locus, not %d", n_loci, length(given[[2L]])))
    }
  }
  names_a2 <- if (is.null(a2)) rep("A2", n_loci) else as.character(a2)
  names_a1 <- if (is.null(a1)) rep("A1", n_loci) else as.character(a1)
  counts <- colSums(numbers > 0L)
  first <- cumsum(c(1L, counts))
  loci <- lapply(seq_len(n_loci), function(l) {
    labels <- character(counts[l])
    if (numbers[1L, l] > 0L) labels[numbers[1L, l]] <- names_a2[l]
    if (numbers[2L, l] > 0L) labels[numbers[2L, l]] <- names_a1[l]
    list(name = as.character(variables[l]), labels = labels, first_code = first[l])
  })
  coords <- cbind(as.double(coords[, 1L]), as.double(coords[, 2L]))
  colnames(coords) <- c("x", "y")
  structure(list(kind = "codominant", coords = coords, data = data, loci = loci,
                 n_alleles = as.integer(counts), variables = as.character(variables),
                 minus_one_as_missing = FALSE),
            class = "zonaris_samples")
}
