\name{zonaris_genotype_matrix}
\alias{zonaris_genotype_matrix}
\title{Samples from a matrix of SNP genotypes}
\description{
Codominant samples from an individuals x SNPs matrix of each individual's
copies of the SNP's A2 allele (the bim's A2), as \code{bigsnpr} and the
readers of PLINK's \code{.bed} give it. A raw matrix is read in place by the
library, a byte per genotype; an integer matrix becomes one (never doubles).
The alleles a SNP carries are numbered A2, then A1, as \code{zonaris-map}
numbers a \code{.bed}'s.
}
\usage{
zonaris_genotype_matrix(coords, genotypes, a1 = NULL, a2 = NULL,
                        variables = colnames(genotypes))
}
\arguments{
  \item{coords}{a numeric matrix (or data frame) of two columns, x and y, one
    row per individual.}
  \item{genotypes}{a raw or integer matrix, one row per individual and one
    column per SNP: 0, 1 or 2 copies of A2; missing 3 (raw or integer) or
    \code{NA} (integer).}
  \item{a1, a2}{the SNPs' allele names (one per SNP); default \code{"A1"}
    and \code{"A2"}.}
  \item{variables}{the SNPs' names; default their numbers.}
}
\value{A \code{zonaris_samples} object, for \code{\link{wombling}},
  \code{\link{choose_bandwidth}} and \code{\link{permutation_test}}.}
\examples{
g <- matrix(as.raw(c(0, 1, 2, 3, 2, 1)), nrow = 3)
s <- zonaris_genotype_matrix(cbind(c(0, 1, 2), c(0, 1, 0)), g)
s$loci[[1]]$labels
}
