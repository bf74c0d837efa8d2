\name{boundaries}
\alias{boundaries}
\title{Boundary objects of a permutation test}
\description{
The boundary objects that \code{\link{permutation_test}} found: the groups of
tested cells whose studentised statistic \code{z} is at least
\code{cluster_z} and that touch by a side or a corner, the largest (by mass,
the sum of \code{z - cluster_z}) first. An object's \code{p} is one plus the
permutations whose largest object weighs at least as much, over the
permutations plus one: family-wise over the map, as cluster-mass inference in
brain mapping.
}
\usage{
boundaries(result)
}
\arguments{
  \item{result}{what \code{\link{permutation_test}} returned.}
}
\value{A data frame with one row per object and the columns of
\code{zonaris-map}'s \code{S_boundaries.csv} but \code{length} (the crest
lines are traced by \code{zonaris-map} alone): \code{id}, \code{cells},
\code{cells_p_fwer} and \code{cells_q} (its cells below 0.05), \code{area}
(each cell reaching half way to its neighbours), \code{diameter} (the largest
distance between two of its cell centres), \code{mass}, \code{p},
\code{mean_magnitude}, \code{max_magnitude}, \code{mean_z}, \code{max_z},
\code{direction} (the axial mean of the gradient axis, degrees from east),
\code{x} and \code{y} (the mean of its cell centres), and \code{variable_1},
\code{share_1} ... \code{variable_5}, \code{share_5} (the five loci or traits
with the largest shares of the object's systemic sum, \code{NA} beyond the
variables and for a single variable's map). When the sf package is
installed, an \code{sf} object whose geometry outlines each object's cells,
in the result's CRS.}
\examples{
data(zonaris_sample)
t <- permutation_test(zonaris_sample, bandwidth = 10, permutations = 99)
boundaries(t)
}
