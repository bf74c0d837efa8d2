# Tables of georeferenced individuals coded as the analysis library reads
# them, by the rules of the command-line program zonaris-map (see
# ?zonaris_samples), so that both give the same bits for the same table.

# The finite number a label spells, NA otherwise.
.zn_label_number <- function(x) {
  if (is.numeric(x)) return(ifelse(is.finite(x), as.double(x), NA_real_))
  text <- trimws(as.character(x))
  out <- suppressWarnings(as.double(text))
  out[!grepl("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$", text)] <- NA_real_
  out
}

.zn_missing_allele <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  number <- .zn_label_number(x)
  text <- if (is.character(x)) trimws(x) else rep("", length(x))
  is.na(x) | (is.character(x) & text %in% c("", "NA", "?")) | (!is.na(number) & number %in% c(0, -9))
}

# One text per allele: numbers by their shortest exact text (108.0 -> "108").
# Worked out once per distinct label: a table repeats few of them many times.
.zn_allele_key <- function(x) {
  distinct <- unique(x)
  number <- .zn_label_number(distinct)
  shortest <- vapply(number, function(v) {
    if (is.na(v)) return(NA_character_)
    for (digits in 15:17) {
      text <- formatC(v, digits = digits, format = "g")
      if (as.double(text) == v) return(sub("^\\+", "", trimws(text)))
    }
    NA_character_
  }, character(1L))
  keys <- ifelse(is.na(number), trimws(as.character(distinct)), shortest)
  keys[match(x, distinct)]
}

.zn_pair_name <- function(a, b) {
  n <- 0L
  while (n < min(nchar(a), nchar(b)) && substr(a, n + 1L, n + 1L) == substr(b, n + 1L, n + 1L)) n <- n + 1L
  while (n > 0L && substr(a, n, n) %in% c("_", ".", "-", " ")) n <- n - 1L
  if (n == 0L) a else substr(a, 1L, n)
}

.zn_allele_pair_names <- function(a, b) {
  n <- 0L
  while (n < min(nchar(a), nchar(b)) && substr(a, n + 1L, n + 1L) == substr(b, n + 1L, n + 1L)) n <- n + 1L
  if (.zn_pair_name(a, b) == a) return(FALSE)
  sa <- substring(a, n + 1L)
  sb <- substring(b, n + 1L)
  if ((sa == "a" && sb == "b") || (sa == "A" && sb == "B")) return(TRUE)
  sa == "1" && sb == "2" && n > 0L && substr(a, n, n) %in% c("_", ".", "-", " ")
}

.zn_has_slash <- function(x) is.character(x) & !is.na(x) & grepl("/", x, fixed = TRUE)

# Numbers the allele labels of genotype columns (a list of vectors).
# Returns list(codes = n_ind x n_col matrix, 0 missing; loci; n_alleles).
.zn_code_genotypes <- function(names, columns, genotypes = "auto", partial_genotypes = "refuse") {
  columns <- lapply(columns, function(v) if (is.factor(v)) as.character(v) else v)
  if (!partial_genotypes %in% c("refuse", "missing")) {
    .zn_fail("partial_genotypes", "must be \"refuse\" or \"missing\"")
  }
  if (genotypes == "auto") {
    if (any(vapply(columns, function(v) any(.zn_has_slash(v)), logical(1L)))) {
      genotypes <- "joined"
    } else {
      genotypes <- "split"
      if (length(names) %% 2L == 0L) {
        for (p in seq(1L, length(names), by = 2L)) {
          if (!.zn_allele_pair_names(names[p], names[p + 1L])) {
            .zn_fail("data", sprintf(paste0(
              "no genotype cell holds two alleles a/b, and the columns '%s' and '%s' are not named ",
              "as the two alleles of one locus (such as L1_a and L1_b); is kind right? Pass ",
              "genotypes = \"split\" to read every two columns as one locus"), names[p], names[p + 1L]))
          }
        }
      }
    }
  }
  if (!genotypes %in% c("joined", "split")) .zn_fail("genotypes", "must be \"auto\", \"joined\" or \"split\"")
  pairs <- list()
  if (genotypes == "joined") {
    for (c in seq_along(names)) {
      v <- columns[[c]]
      slash <- .zn_has_slash(v)
      missing <- .zn_missing_allele(v)
      if (!any(slash) && any(!missing)) {
        .zn_fail("data", sprintf("column '%s' holds no genotype written a/b; if it is not a locus, leave it out with ignore = \"%s\"",
                                 names[c], names[c]))
      }
      partial <- which(!slash & !missing)
      if (length(partial) && partial_genotypes == "refuse") {
        .zn_fail("data", sprintf(paste0("row %d, column '%s': genotype '%s' has one allele, not two written a/b; ",
                                        "if such genotypes are partial ones, pass partial_genotypes = \"missing\" ",
                                        "to read them as missing"), partial[1L], names[c], v[partial[1L]]))
      }
      parts <- strsplit(ifelse(slash, v, "/"), "/", fixed = TRUE)
      many <- which(lengths(parts) > 2L)
      if (length(many)) {
        .zn_fail("data", sprintf("row %d, column '%s': genotype '%s' has more than two alleles",
                                 many[1L], names[c], v[many[1L]]))
      }
      first <- ifelse(slash, trimws(vapply(parts, `[`, "", 1L)), NA)
      second <- ifelse(slash, trimws(vapply(parts, function(p) if (length(p) > 1L) p[2L] else "", "")), NA)
      pairs[[length(pairs) + 1L]] <- list(name = names[c], first = first, second = second)
    }
  } else {
    if (length(names) %% 2L) {
      .zn_fail("data", sprintf("%d genotype columns, an odd number; give two columns per locus, or one column per locus holding a/b",
                               length(names)))
    }
    for (p in seq(1L, length(names), by = 2L)) {
      name <- .zn_pair_name(names[p], names[p + 1L])
      if (name %in% vapply(pairs, `[[`, "", "name")) {
        .zn_fail("data", sprintf("the columns '%s' and '%s' make a locus '%s' as two earlier columns do; two loci cannot share a name",
                                 names[p], names[p + 1L], name))
      }
      for (c in c(p, p + 1L)) {
        if (any(.zn_has_slash(columns[[c]]))) {
          .zn_fail("data", sprintf("column '%s' holds two alleles a/b, but the genotypes are read as one allele per column",
                                   names[c]))
        }
      }
      pairs[[length(pairs) + 1L]] <- list(name = name, first = columns[[p]], second = columns[[p + 1L]])
    }
  }
  n_ind <- length(pairs[[1L]]$first)
  codes <- matrix(0, n_ind, 2L * length(pairs))
  loci <- list()
  counts <- integer(length(pairs))
  first_code <- 1L
  for (l in seq_along(pairs)) {
    values <- c(as.character(pairs[[l]]$first), as.character(pairs[[l]]$second))
    if (is.numeric(pairs[[l]]$first) || is.numeric(pairs[[l]]$second)) {
      values <- c(.zn_allele_key(pairs[[l]]$first), .zn_allele_key(pairs[[l]]$second))
    }
    observed <- !.zn_missing_allele(values)
    keys <- .zn_allele_key(values[observed])
    numbers <- .zn_label_number(values[observed])
    if (any(is.na(numbers)) && any(!is.na(numbers))) {
      .zn_fail("data", sprintf("locus '%s' mixes numeric ('%s') and text ('%s') allele labels", pairs[[l]]$name,
                               values[observed][!is.na(numbers)][1L], values[observed][is.na(numbers)][1L]))
    }
    if (!length(keys)) .zn_fail("data", sprintf("locus '%s' has no observed allele", pairs[[l]]$name))
    unique_keys <- unique(keys)
    labels <- if (all(!is.na(numbers))) {
      unique_keys[order(.zn_label_number(unique_keys))]
    } else {
      unique_keys[order(unique_keys, method = "radix")]
    }
    all_keys <- rep(NA_character_, length(values))
    all_keys[observed] <- keys
    code <- ifelse(observed, first_code - 1L + match(all_keys, labels), 0)
    codes[, 2L * l - 1L] <- code[seq_len(n_ind)]
    codes[, 2L * l] <- code[n_ind + seq_len(n_ind)]
    loci[[l]] <- list(name = pairs[[l]]$name, labels = labels, first_code = first_code)
    counts[l] <- length(labels)
    first_code <- first_code + length(labels)
  }
  list(codes = codes, loci = loci, n_alleles = counts)
}

# Subtracts from each trait the mean of its observed values, as zonaris-map's
# --centre does: the sum in row order in doubles (R's sum() accumulates in
# long double), a value that lands on exactly -1 (the core's missing code)
# moved to the nearest double above it.
.zn_centre <- function(data, minus_one_as_missing) {
  for (c in seq_len(ncol(data))) {
    seen <- !is.na(data[, c])
    if (minus_one_as_missing) seen <- seen & data[, c] != -1
    if (!any(seen)) next
    mean <- Reduce(`+`, data[seen, c], accumulate = FALSE) / sum(seen)
    data[seen, c] <- data[seen, c] - mean
    data[seen & data[, c] == -1, c] <- -1 + 2^-53
  }
  data
}

zonaris_samples <- function(x, kind = NULL, x_column = "x", y_column = "y", columns = NULL,
                            ignore = NULL, genotypes = "auto", partial_genotypes = "refuse",
                            minus_one_as_missing = FALSE, centre = FALSE) {
  if (inherits(x, "zonaris_samples")) return(x)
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
    coords <- cbind(suppressWarnings(as.double(x[[x_column]])), suppressWarnings(as.double(x[[y_column]])))
    if (kind == "codominant") {
      coded <- .zn_code_genotypes(chosen, lapply(chosen, function(n) x[[n]]), genotypes, partial_genotypes)
      s <- list(kind = kind, coords = coords, data = coded$codes, loci = coded$loci,
                n_alleles = coded$n_alleles, variables = vapply(coded$loci, `[[`, "", "name"))
    } else {
      data <- vapply(chosen, function(n) {
        v <- x[[n]]
        if (is.factor(v) || is.character(v)) {
          text <- trimws(as.character(v))
          number <- suppressWarnings(as.double(text))
          bad <- which(is.na(number) & !is.na(v) & !text %in% c("", "NA"))
          if (length(bad)) .zn_fail("data", sprintf("column '%s', row %d: '%s' is not a number", n, bad[1L], v[bad[1L]]))
          number
        } else {
          as.double(v)
        }
      }, double(nrow(x)))
      s <- list(kind = kind, coords = coords, data = matrix(data, nrow(x)), loci = list(),
                n_alleles = NULL, variables = chosen)
    }
  }
  s$minus_one_as_missing <- isTRUE(minus_one_as_missing)
  if (isTRUE(centre)) {
    if (s$kind != "quantitative") .zn_fail("centre", "applies to quantitative data only")
    s$data <- .zn_centre(s$data, s$minus_one_as_missing)
  }
  colnames(s$coords) <- c("x", "y")
  structure(s, class = "zonaris_samples")
}
