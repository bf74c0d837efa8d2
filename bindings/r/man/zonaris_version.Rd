\name{zonaris_version}
\alias{zonaris_version}
\title{Version of the compiled library}
\description{The version of the analysis library compiled into the package,
the same as the package's.}
\usage{zonaris_version()}
\value{A string, \code{"major.minor.patch"}.}
\examples{zonaris_version()}
