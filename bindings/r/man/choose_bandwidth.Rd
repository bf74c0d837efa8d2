\name{choose_bandwidth}
\alias{choose_bandwidth}
\alias{print.zonaris_bandwidth}
\alias{plot.zonaris_bandwidth}
\title{Choose the kernel bandwidth}
\description{
Chooses the Gaussian kernel's bandwidth by leave-out cross-validation
(\code{"cv"}: each site, or each individual, left out in turn and predicted by
the local fit of the others) or by the pooled corrected Akaike criterion
(\code{"aicc"}), over every variable of the analysis or the one given. The
search scans from half the smallest distance between two distinct sites to
the diagonal of the samples' extent (or \code{lower} to \code{upper}), then
refines the best bracket. A fit that fails the support thresholds scores
\code{Inf}.
}
\usage{
choose_bandwidth(x, kind = NULL, criterion = "cv", leave_out = "site", trait = NULL,
                 locus = NULL, allele = NULL, lower = NULL, upper = NULL,
                 min_support = NULL, threads = 0L, progress = interactive(), ...)
\method{print}{zonaris_bandwidth}(x, ...)
\method{plot}{zonaris_bandwidth}(x, main = NULL, ...)
}
\arguments{
  \item{x}{the samples, as for \code{\link{wombling}}; for \code{print} and
    \code{plot}, a choice.}
  \item{main}{the title of the plot: the criterion and the choice by default.}
  \item{kind, trait, locus, allele, min_support, threads, progress}{as for
    \code{\link{wombling}}.}
  \item{criterion}{\code{"cv"} or \code{"aicc"}.}
  \item{leave_out}{\code{"site"} (individuals at identical coordinates leave
    together) or \code{"individual"}.}
  \item{lower, upper}{the range searched.}
  \item{...}{passed to \code{\link{zonaris_samples}}.}
}
\value{\code{plot} draws the score over the bandwidths on a log axis, the
choice, and the range where the score stays within 1\% of its best (a wide
range means the data do not pick one scale), and returns invisibly a record of
what it drew. Otherwise an object of class \code{zonaris_bandwidth}: \code{bandwidth} (\code{NA}
unless \code{flag} is \code{"optimum"}), \code{flag} (\code{"optimum"},
\code{"at the lower end"} or \code{"at the upper end"} of the range, where the
optimum may lie beyond it, or \code{"none supported"}), \code{criterion},
\code{leave_out}, \code{n_sites}, \code{lower}, \code{upper} and
\code{evaluations}, a data frame of every point scored (\code{at},
\code{score}, \code{unsupported}, \code{trace}).}
\examples{
data(zonaris_sample)
choice <- choose_bandwidth(zonaris_sample)
choice
plot(score ~ at, choice$evaluations, log = "x")
}
