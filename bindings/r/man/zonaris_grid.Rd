\name{zonaris_grid}
\alias{zonaris_grid}
\alias{zonaris_convex_hull}
\alias{zonaris_hull_mask}
\alias{zonaris_near_mask}
\title{Grids and masks}
\description{
The grid that \code{zonaris-map} lays over the samples (their extent plus a
margin, by default 5\% of the longer side, with \code{cells} positions along
the longer side or positions \code{step} apart), the samples' convex hull, and
the masks of cells inside it or near a sample, computed by the analysis
library's grid rules, the program's own. A grid with no extent (the samples at
one point and no margin), more than 5e7 cells, or a mask that admits no cell
is refused with an error naming the argument.
}
\usage{
zonaris_grid(coords, cells = NULL, step = NULL, margin = NULL)
zonaris_convex_hull(coords)
zonaris_hull_mask(coords, grid_x, grid_y)
zonaris_near_mask(coords, grid_x, grid_y, distance)
}
\arguments{
  \item{coords}{an \code{n_ind} by 2 matrix of coordinates, or
    \code{\link{zonaris_samples}}.}
  \item{cells}{positions along the longer side (default 100).}
  \item{step}{the spacing of the positions, instead of \code{cells}.}
  \item{margin}{added to every side of the extent.}
  \item{grid_x, grid_y}{the grid positions.}
  \item{distance}{the largest map distance from a sample.}
}
\value{\code{zonaris_grid}: \code{list(x, y)}; \code{zonaris_convex_hull}: the
corners, counter-clockwise; the masks: \code{n_x} by \code{n_y} matrices of 1
and 0.}
\examples{
xy <- cbind(c(0, 10, 10, 0, 5), c(0, 0, 8, 8, 4))
g <- zonaris_grid(xy, cells = 11)
m <- zonaris_hull_mask(xy, g$x, g$y)
sum(m)
zonaris_convex_hull(xy)
sum(zonaris_near_mask(xy, g$x, g$y, 2))
}
