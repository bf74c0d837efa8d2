\name{wombling}
\alias{wombling}
\alias{print.zonaris_wombling}
\alias{summary.zonaris_wombling}
\alias{print.summary.zonaris_wombling}
\alias{as.data.frame.zonaris_wombling}
\alias{plot.zonaris_wombling}
\alias{as_spatraster}
\alias{as_spatraster.zonaris_wombling}
\title{Boundary surfaces of georeferenced individuals}
\description{
Maps the gradient (magnitude and direction) of quantitative traits, dominant
markers or codominant genotypes over a grid by kernel-weighted local linear
regression, as the command-line program \code{zonaris-map} does, with the same
bits. Every cell carries a status: 0 a value, 1 outside the mask, 2 unsupported
(local support below the thresholds), 3 not finite, -1 to -6 a failed stage of
the computation. Where the status is not 0 the values are \code{NA}.
}
\usage{
wombling(x, bandwidth, kind = NULL, trait = NULL, locus = NULL, allele = NULL,
         grid_x = NULL, grid_y = NULL, cells = NULL, step = NULL, margin = NULL,
         mask = "hull", min_support = NULL, support = FALSE, threads = 0L, crs = NULL,
         progress = interactive(), ...)
\method{print}{zonaris_wombling}(x, ...)
\method{summary}{zonaris_wombling}(object, ...)
\method{print}{summary.zonaris_wombling}(x, ...)
\method{as.data.frame}{zonaris_wombling}(x, row.names = NULL, optional = FALSE, layer = 1L, ...)
\method{plot}{zonaris_wombling}(x, layer = 1L, what = c("map", "null"), points = TRUE,
     groups = NULL, col = grDevices::hcl.colors(64, "viridis"), main = NULL, alpha = 0.05, ...)
as_spatraster(x, ...)
\method{as_spatraster}{zonaris_wombling}(x, layer = NULL, ...)
}
\arguments{
  \item{x}{the samples: a data frame or matrix with coordinate columns \code{x}
    and \code{y} and data columns, a genind object (adegenet) with its
    coordinates in \code{@other$xy} (one row per individual, or one per
    population, which each individual then takes; a ploidy other than 2 is
    mapped as allele presence), a genlight object (its SNPs as diploid
    genotypes, a byte each, never doubles), a genpop object (each population
    one sample whose traits are its allele frequencies), the path of a PLINK
    \code{.bed} with its \code{.bim} and \code{.fam} beside it (memory-mapped,
    read in place; give the positions as \code{coordinates}, see
    \code{\link{zonaris_samples}}), or \code{\link{zonaris_samples}};
    for the methods, a result of \code{wombling}.}
  \item{bandwidth}{the standard deviation of the Gaussian kernel, in coordinate
    units, or \code{"cv"} or \code{"aicc"} to choose it with
    \code{\link{choose_bandwidth}} (the choice is the result's
    \code{bandwidth_choice}).}
  \item{kind}{\code{"quantitative"}, \code{"dominant"} or \code{"codominant"};
    taken from a genind object, or from the attribute \code{zonaris_kind} of a
    data frame, when \code{NULL}.}
  \item{trait, locus, allele}{map one variable instead of all: a trait, a
    dominant locus (two layers, band present and band absent), or one allele
    of a codominant locus, by name or 1-based number (the allele by its
    label).}
  \item{grid_x, grid_y}{explicit grid positions; by default
    \code{\link{zonaris_grid}} over the samples.}
  \item{cells, step, margin}{passed to \code{\link{zonaris_grid}}.}
  \item{mask}{\code{"hull"} (cells inside the samples' convex hull),
    \code{"none"}, \code{"near:D"} (cells within distance D of a sample), or an
    \code{n_x} by \code{n_y} matrix of 1 (computed) and 0.}
  \item{min_support}{thresholds of the local support, by default
    \code{c(sites = 3, rcond = 0.01, neff = 0)}.}
  \item{support}{also return each cell's \code{n_eff}, \code{sites_eff} and
    \code{rcond}.}
  \item{threads}{worker threads, 0 for all cores; the result does not depend
    on it.}
  \item{progress}{draw a text progress bar on the console while the library
    works (by default in interactive sessions); Ctrl-C cancels either way.}
  \item{crs}{the coordinates' CRS (\code{"EPSG:32633"}, a PROJ string or WKT),
    carried to \code{as_spatraster}; by default the input's attribute
    \code{crs}. The package does not reproject: give the coordinates in the
    CRS (zonaris-map's \code{--lonlat} has no counterpart here).}
  \item{...}{for \code{wombling}, passed to \code{\link{zonaris_samples}}
    (\code{x_column}, \code{ignore}, \code{genotypes}, ...); unused by the
    methods.}
  \item{object}{a result of \code{wombling}.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
  \item{layer}{the layer, by name or number.}
  \item{what}{\code{"map"}: the surface with a colour bar and a legend;
    \code{"null"}, for a result of \code{\link{permutation_test}}: the
    histogram of the largest studentised statistic of each permutation, with
    the observed one.}
  \item{points}{draw the samples.}
  \item{groups}{one value per individual (a population, say): the samples
    are coloured by it, with a legend.}
  \item{col}{the colours of the values shown: the studentised statistic
    \code{z} of a tested layer, else \code{noise_scaled}, as in the command
    line's pictures.}
  \item{main}{the title; by default the layer, the kind, the bandwidth, the
    CRS and the number of permutations.}
  \item{alpha}{a result of \code{\link{permutation_test}}: cells whose
    \code{q} is not below \code{alpha} are muted, a thin solid line encloses
    those with \code{q < alpha} and a thicker dashed one those with
    \code{p_fwer < alpha}, as in the command line's pictures.}
}
\value{
An object of class \code{zonaris_wombling}: a list with \code{kind},
\code{bandwidth}, \code{grid_x}, \code{grid_y}, \code{mask}, \code{coords} and
\code{layers}, a named list (names as the program's files: \code{systemic},
\code{trait-NAME}, \code{locus-NAME-allele-LABEL}, \code{locus-NAME-present},
\code{locus-NAME-absent}) of \code{magnitude}, \code{angle} (radians) and
integer \code{status} matrices, \code{n_x} by \code{n_y}, element
\code{[i, j]} for the point \code{(grid_x[i], grid_y[j])}, and
\code{noise_scaled}: the magnitude over its noise scale, the sum over the
variables of their standard deviation times the norm of the cell's slope
operator over the individuals observed for each. Unlike the raw magnitude,
whose variance is largest at the edge of the samples, it compares across the
map; \code{NA} where the status is not 0 and where the scale is 0 (no
analysed variable varies).
\code{as.data.frame} gives the program's CSV columns \code{i, j, x, y,
magnitude, angle, status}, then those computed (\code{i} fastest); \code{as_spatraster} a terra
SpatRaster with one layer per surface and quantity, in the CRS when one is
known (a grid needs even, equal steps on both axes). \code{plot} returns
invisibly a record of what it drew: \code{title}, \code{colour_bar} (its
label and range), \code{legend} (a data frame of its entries) and
\code{outlines} (the styles of the q and p_fwer lines).
}
\examples{
data(zonaris_sample)
s <- wombling(zonaris_sample, bandwidth = "cv")
plot(s)
s <- wombling(zonaris_sample, bandwidth = 10)
s
summary(s)
head(as.data.frame(s))
plot(s)
one <- wombling(zonaris_sample, bandwidth = 10, locus = "L1", allele = "108")
if (requireNamespace("terra", quietly = TRUE)) as_spatraster(one)
}
