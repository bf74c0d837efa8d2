# adegenet's objects as they ship: genind, genpop and genlight, with their
# coordinates in @other$xy.

.zn_is_adegenet <- function(x) inherits(x, c("genind", "genpop", "genlight"))

.zn_from_adegenet <- function(x) {
  if (inherits(x, "genpop")) return(.zn_from_genpop(x))
  if (inherits(x, "genlight")) return(.zn_from_genlight(x))
  .zn_from_genind(x)
}

# The coordinates of the individuals (or populations) of x, as a numeric
# matrix of two columns. A genind whose @other$xy has one row per population,
# as several of adegenet's data sets do, gives each individual the
# coordinates of its population, with a message; any other count of rows is
# refused.
.zn_adegenet_xy <- function(x, n, what, pop = NULL) {
  xy <- x@other$xy
  if (is.null(xy)) .zn_fail("data", sprintf("the %s object has no coordinates in @other$xy", what))
  xy <- as.matrix(xy)
  if (ncol(xy) < 2L || !is.numeric(xy)) {
    .zn_fail("data", sprintf("@other$xy of the %s object must hold two numeric columns", what))
  }
  xy <- xy[, 1:2, drop = FALSE]
  if (nrow(xy) == n) return(unname(xy))
  if (!is.null(pop) && nrow(xy) == nlevels(pop)) {
    if (anyNA(pop)) {
      .zn_fail("data", sprintf("@other$xy has one row per population, but %d individuals have no population", sum(is.na(pop))))
    }
    # Rows named by the populations are matched by name, others by position.
    by_name <- !is.null(rownames(xy)) && setequal(rownames(xy), levels(pop))
    rows <- if (by_name) match(as.character(pop), rownames(xy)) else as.integer(pop)
    message(sprintf("zonaris: @other$xy has one row per population (%d rows for %d individuals): each individual takes its population's coordinates (matched by %s)",
                    nrow(xy), n, if (by_name) "population name" else "population order"))
    return(unname(xy[rows, , drop = FALSE]))
  }
  .zn_fail("data", sprintf("@other$xy has %d rows for %d %s", nrow(xy), n,
                           if (what == "genpop") "populations" else "individuals"))
}

# The allele names of each locus, by the locus's position: adegenet names
# the list of allele names L1, L2, ... in some data sets (rupica) rather than
# by locus.
.zn_adegenet_alleles <- function(x) {
  loci <- levels(x@loc.fac)
  alleles <- unname(x@all.names)
  if (length(alleles) != length(loci)) {
    .zn_fail("data", sprintf("the object lists alleles for %d loci but has %d loci", length(alleles), length(loci)))
  }
  names(alleles) <- loci
  alleles
}

# A genind object: diploid genotypes rebuilt from its allele counts per
# locus, with the allele names as labels. Other ploidies are mapped as the
# presence of each allele (dominant data), with a message.
.zn_from_genind <- function(x) {
  n <- nrow(x@tab)
  xy <- .zn_adegenet_xy(x, n, "genind", pop = x@pop)
  ploidy <- unique(x@ploidy)
  if (!identical(as.integer(ploidy), 2L)) {
    message(sprintf("zonaris: the genind object has ploidy %s: each allele is mapped as present or absent (dominant data)",
                    paste(sort(ploidy), collapse = ", ")))
    present <- ifelse(x@tab > 0, 1, 0)
    return(list(kind = "dominant", coords = xy, data = unname(present), loci = list(),
                n_alleles = NULL, variables = colnames(x@tab)))
  }
  tab <- x@tab
  loc <- as.character(x@loc.fac)
  alleles_of <- .zn_adegenet_alleles(x)
  columns <- list()
  for (name in names(alleles_of)) {
    counts <- tab[, loc == name, drop = FALSE]
    alleles <- alleles_of[[name]]
    if (length(alleles) != ncol(counts)) {
      .zn_fail("data", sprintf("locus '%s' has %d allele columns but %d allele names", name, ncol(counts), length(alleles)))
    }
    first <- second <- rep(NA_character_, nrow(counts))
    for (k in seq_len(nrow(counts))) {
      m <- counts[k, ]
      if (anyNA(m) || sum(m) == 0) next
      # One allele counted: the other is missing, as in "120/NA".
      carried <- rep(alleles, times = m)
      if (length(carried) > 2L) .zn_fail("data", sprintf("individual %d, locus '%s': not a diploid genotype", k, name))
      first[k] <- carried[1L]
      second[k] <- if (length(carried) == 2L) carried[2L] else NA_character_
    }
    columns[[paste0(name, "_a")]] <- first
    columns[[paste0(name, "_b")]] <- second
  }
  coded <- .zn_code_genotypes(names(columns), columns, "split")
  list(kind = "codominant", coords = xy, data = coded$codes, loci = coded$loci,
       n_alleles = coded$n_alleles, variables = names(alleles_of))
}

# A genpop object: a population is one sample at its coordinates, and its
# traits are the frequencies of each allele at each locus.
.zn_from_genpop <- function(x) {
  tab <- x@tab
  xy <- .zn_adegenet_xy(x, nrow(tab), "genpop")
  loc <- as.character(x@loc.fac)
  freq <- tab
  for (name in unique(loc)) {
    cols <- loc == name
    freq[, cols] <- tab[, cols, drop = FALSE] / rowSums(tab[, cols, drop = FALSE])
  }
  list(kind = "quantitative", coords = xy, data = unname(freq), loci = list(), n_alleles = NULL,
       variables = colnames(tab))
}

# A genlight object: each SNP's count of its second allele (0, 1, 2 or NA)
# in a diploid, as a byte each (DOSAGE, the counted allele A2), read from the
# object's bits an individual at a time, never as doubles; labelled by the
# SNP's alleles ("a/g", else 1 and 2). Other ploidies as the presence of the
# second allele.
.zn_from_genlight <- function(x) {
  n <- length(x@gen)
  n_loci <- x@n.loc
  xy <- .zn_adegenet_xy(x, n, "genlight", pop = x@pop)
  ploidy <- unique(x@ploidy)
  loci <- x@loc.names
  if (is.null(loci) || length(loci) != n_loci) loci <- paste0("snp", seq_len(n_loci))
  if (!identical(as.integer(ploidy), 2L)) {
    counts <- as.matrix(x)
    message(sprintf("zonaris: the genlight object has ploidy %s: each SNP is mapped as the presence of its second allele (dominant data)",
                    paste(sort(ploidy), collapse = ", ")))
    return(list(kind = "dominant", coords = xy, data = unname(ifelse(counts > 0, 1, 0)),
                loci = list(), n_alleles = NULL, variables = loci))
  }
  dosage <- matrix(as.raw(3L), n, n_loci)
  for (k in seq_len(n)) {
    g <- x@gen[[k]]
    copies <- integer(n_loci)
    for (bits in g@snp) copies <- copies + as.integer(rawToBits(bits))[seq_len(n_loci)]
    copies[g@NA.posi] <- 3L
    dosage[k, ] <- as.raw(copies)
  }
  pairs <- if (length(x@loc.all) == n_loci) strsplit(x@loc.all, "/", fixed = TRUE) else NULL
  two <- !is.null(pairs) && all(lengths(pairs) == 2L)
  first <- if (two) vapply(pairs, `[[`, "", 1L) else rep("1", n_loci)
  second <- if (two) vapply(pairs, `[[`, "", 2L) else rep("2", n_loci)
  unclass(.zn_compact_samples(xy, dosage, a1 = first, a2 = second, variables = loci, "data"))
}
