\name{permutation_test}
\alias{permutation_test}
\title{Permutation significance of boundaries}
\description{
The surfaces of \code{\link{wombling}} with, for every cell that has a value,
its p-values against \code{permutations} replicates of a null (see
\code{null}: by default whole individuals permuted over the sampling
locations, freely or only among individuals of the same stratum; else the
concordance null), replicate k derived from \code{(seed, k)} alone, so that the result
is the same for any thread count. \code{p} is each cell's
own p-value, \code{p_fwer} the family-wise one (max-T over the tested cells),
\code{q} the Benjamini-Hochberg q-value. Free permutation destroys every
spatial structure, isolation by distance included: under isolation by distance
it flags boundaries everywhere; strata keep broad structure out of the null.
}
\usage{
permutation_test(x, bandwidth, kind = NULL, permutations = 999L, seed = 1L,
                 null = NULL, strata = NULL, trait = NULL, locus = NULL, allele = NULL,
                 grid_x = NULL, grid_y = NULL, cells = NULL, step = NULL, margin = NULL,
                 mask = "hull", min_support = NULL, support = FALSE, threads = 0L,
                 crs = NULL, progress = interactive(), cluster_z = 3, ...)
}
\arguments{
  \item{x, bandwidth, kind, trait, locus, allele, grid_x, grid_y, cells, step,
    margin, mask, min_support, support, threads, crs, progress, ...}{as for
    \code{\link{wombling}}.}
  \item{permutations}{the number of permutations.}
  \item{seed}{the seed, a whole number below \eqn{2^{53}}.}
  \item{null}{\code{"free"} (the default, as \code{zonaris-map}'s): whole
    individuals permuted over the locations, which flags any spatial
    structure, isolation by distance included. \code{"concordance"}: is there a
    place where the loci change together? Each locus's or trait's gradients,
    less the noise of their cell's sampling, are moved on their own around the
    grid in every replicate, and each cell adds its own noise back; isolation
    by distance, which moves unlinked loci independently, is not flagged, but
    loci that each follow a smooth field of their own are flagged near the
    edge of the sampled area too often (the README's table). It needs two loci
    or traits.}
  \item{strata}{with \code{null = "free"} only: \code{NULL}, one value per individual, or the name of a
    column of \code{x} (which then leaves the data, as \code{zonaris-map
    --strata} does): individuals are exchanged only among equal values, numbered
    in text order. A missing or empty label, and strata that give every
    individual a stratum of its own, are refused.}
  \item{cluster_z}{the threshold u of the boundary objects: the groups of
    tested cells with \code{z >= u} that touch by a side or a corner, each
    weighed by its mass (the sum of \code{z - u}) against the largest object of
    every permutation; see \code{\link{boundaries}}.}
}
\value{A \code{zonaris_wombling} whose first layer also holds \code{p},
\code{p_fwer}, \code{q} and \code{z} (each tested cell's studentised
statistic, which the pictures colour) matrices (\code{NA} where the status is not 0), and
whose \code{permutation} element holds \code{global_p} (for a boundary
anywhere), \code{observed_maximum}, \code{tested_cells}, \code{null},
\code{generator},
\code{null_maxima} (those of the first 65536 permutations at most),
\code{monte_carlo} (at alpha 0.05: \code{se_at_alpha}, the standard error
of a p_fwer at alpha; \code{cells_near_alpha}, the cells whose p_fwer lies
within two standard errors of alpha, which another seed may put on its other
side; \code{significant_cells} of \code{tested_cells}; \code{share_se}, the
delete-a-group jackknife standard error of their share over 10 groups of the
permutations, \code{NA} beyond 65536 permutations), \code{boundaries} (the
objects, which \code{\link{boundaries}} tabulates) and the settings.
\code{plot} mutes the cells with \code{q} not below 0.05 and outlines those
with \code{q} and \code{p_fwer} below 0.05; \code{plot(x, what = "null")}
draws the null distribution.}
\examples{
data(zonaris_sample)
t <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 99)
t
plot(t)
}
