\name{zonaris_wombling_quantit}
\alias{zonaris_wombling_quantit}
\alias{zonaris_wombling_aflp}
\alias{zonaris_wombling_codo}
\alias{zonaris_wombling_aflp_rg}
\alias{zonaris_wombling_codo_rg}
\alias{zonaris_systemic_allelic_quantit}
\alias{zonaris_systemic_allelic_codom}
\alias{zonaris_systemic_allelic_codom_rg}
\alias{zonaris_systemic_allelic_dom}
\alias{zonaris_systemic_allelic_dom_rg}
\title{Low-level wrappers of the ten grid drivers}
\description{
The core library's grid drivers on coded arrays. Without \code{raw} the grid
is mapped by the analysis library, whose cells run the drivers' own per-cell
code (the same bits) and get a status; the values are \code{NA} where the
status is not 0. With \code{raw = TRUE} the driver itself is called and its
surfaces are returned as it wrote them. Inputs the analysis library refuses
(-1 in quantitative or dominant data unless \code{minus_one_as_missing},
dominant values other than 0, 1 and missing, infinite values or values whose
squares overflow, an odd number of genotype columns, a trait, locus or allele
out of range) stop with an error naming the argument.
}
\usage{
zonaris_wombling_quantit(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE,
                         minus_one_as_missing = FALSE, min_support = NULL, threads = 0L)
zonaris_wombling_aflp(coords, data, grid_x, grid_y, bandwidth, mask = NULL, raw = FALSE,
                      minus_one_as_missing = FALSE, min_support = NULL, threads = 0L)
zonaris_wombling_codo(coords, data, n_alleles, grid_x, grid_y, bandwidth, mask = NULL,
                      raw = FALSE, min_support = NULL, threads = 0L)
zonaris_wombling_aflp_rg(coords, data, dist, grid_x, grid_y, bandwidth, mask = NULL,
                         raw = FALSE, minus_one_as_missing = FALSE, min_support = NULL,
                         threads = 0L)
zonaris_wombling_codo_rg(coords, data, n_alleles, dist, grid_x, grid_y, bandwidth,
                         mask = NULL, raw = FALSE, min_support = NULL, threads = 0L)
zonaris_systemic_allelic_quantit(coords, data, trait, grid_x, grid_y, bandwidth,
                                 mask = NULL, raw = FALSE, minus_one_as_missing = FALSE,
                                 min_support = NULL, threads = 0L)
zonaris_systemic_allelic_codom(coords, data, locus, allele, grid_x, grid_y, bandwidth,
                               mask = NULL, raw = FALSE, min_support = NULL, threads = 0L)
zonaris_systemic_allelic_codom_rg(coords, data, locus, allele, dist, grid_x, grid_y,
                                  bandwidth, mask = NULL, raw = FALSE, min_support = NULL,
                                  threads = 0L)
zonaris_systemic_allelic_dom(coords, data, locus, grid_x, grid_y, bandwidth, mask = NULL,
                             raw = FALSE, minus_one_as_missing = FALSE, min_support = NULL,
                             threads = 0L)
zonaris_systemic_allelic_dom_rg(coords, data, locus, dist, grid_x, grid_y, bandwidth,
                                mask = NULL, raw = FALSE, minus_one_as_missing = FALSE,
                                min_support = NULL, threads = 0L)
}
\arguments{
  \item{coords}{\code{n_ind} by 2 map coordinates, x then y.}
  \item{data}{\code{n_ind} rows: one column per trait or dominant locus, or two
    columns of allele codes per codominant locus (0 or \code{NA} missing), the
    codes running on from locus to locus.}
  \item{n_alleles}{the allele count of each locus.}
  \item{trait, locus}{the 1-based trait or locus.}
  \item{allele}{the allele code.}
  \item{dist}{distances of the individuals to the cells, an array of dim
    \code{c(n_ind, n_x, n_y)}; the weights are \code{exp(-dist / bandwidth)}.}
  \item{grid_x, grid_y}{the grid positions.}
  \item{bandwidth}{the kernel scale.}
  \item{mask}{\code{n_x} by \code{n_y}, a cell computed where exactly 1 or
    \code{TRUE}; \code{NULL} computes every cell.}
  \item{raw}{return the driver's own surfaces.}
  \item{minus_one_as_missing}{read -1 as missing.}
  \item{min_support}{support thresholds, as in \code{\link{wombling}}.}
  \item{threads}{worker threads, 0 for all cores.}
}
\value{\code{list(magnitude, angle, status)} of \code{n_x} by \code{n_y}
matrices (a dominant locus: \code{list(present, absent)} of those), or with
\code{raw = TRUE} the driver's surfaces.}
\examples{
set.seed(1)
coords <- cbind(runif(60, 0, 10), runif(60, 0, 10))
traits <- cbind(coords[, 1] > 5, rnorm(60)) + 0
g <- seq(0, 10, by = 0.5)
s <- zonaris_wombling_quantit(coords, traits, g, g, bandwidth = 1.5)
table(s$status)
}
