\name{zonaris_sample}
\alias{zonaris_sample}
\docType{data}
\title{A simulated codominant sample}
\description{
198 individuals of two populations that meet along the line
\eqn{x = 50 + 0.25 (y - 30)}, genotyped at 8 loci (columns \code{L1} to
\code{L8}, genotypes written \code{a/b}), with coordinates \code{x} and
\code{y} in km. The attribute \code{zonaris_kind} is \code{"codominant"}.
}
\usage{data(zonaris_sample)}
\format{A data frame of 198 rows and 10 columns, row names the individuals.}
\examples{
data(zonaris_sample)
head(zonaris_sample)
}
