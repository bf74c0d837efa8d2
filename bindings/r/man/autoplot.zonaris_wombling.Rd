\name{autoplot.zonaris_wombling}
\alias{autoplot.zonaris_wombling}
\title{The map of a result as a ggplot}
\description{
With ggplot2 installed, \code{ggplot2::autoplot()} of a result gives the map
that \code{plot()} draws as a ggplot object: the magnitude in viridis with its
colour bar, cells without a value in grey, and for a permutation test the
cells with \code{q} not below \code{alpha} muted and the \code{q} and
\code{p_fwer} outlines in the command line's styles.
}
\usage{
\method{autoplot}{zonaris_wombling}(object, layer = 1L, alpha = 0.05, points = TRUE, ...)
}
\arguments{
  \item{object}{a result of \code{\link{wombling}} or \code{\link{permutation_test}}.}
  \item{layer}{the layer, by name or number.}
  \item{alpha}{the level of the outlines.}
  \item{points}{draw the samples.}
  \item{...}{unused.}
}
\value{A ggplot object.}
\examples{
if (requireNamespace("ggplot2", quietly = TRUE)) {
  data(zonaris_sample)
  ggplot2::autoplot(wombling(zonaris_sample, bandwidth = 10))
}
}
