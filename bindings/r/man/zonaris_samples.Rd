\name{zonaris_samples}
\alias{zonaris_samples}
\title{Samples coded as the command-line program codes them}
\description{
Turns a table of individuals into the coordinates and coded data that the
analysis reads, by the analysis library's table rules, which \code{zonaris-map}
follows too. Quantitative data are numbers, \code{NA} missing; -1 is refused
unless \code{minus_one_as_missing}. A character column is read by the number
rule: a C-locale decimal in ASCII digits, \code{1e400} and \code{1e-400}
refused. Coordinates given as a factor are refused (its level codes are not
its values).
Dominant data are 0, 1 or missing. Codominant data are allele labels, numbers
or text; missing are empty cells, \code{NA}, \code{"?"}, and numbers equal to
0 or -9. Numeric labels compare as numbers (108, 108.0 and "108" are one
allele); a locus that mixes numbers and text is refused. Labels are numbered
in ascending order within each locus (numeric order for numbers, text order
otherwise), the codes running on from locus to locus, whatever the column
order of a genind object. Genotypes are \code{"joined"} (one column per locus
holding \code{a/b}) or \code{"split"} (two columns per locus named as its two
alleles, such as \code{L1_a} and \code{L1_b}); a joined genotype with one
allele is refused unless \code{partial_genotypes = "missing"}.
}
\usage{
zonaris_samples(x, kind = NULL, x_column = "x", y_column = "y", columns = NULL,
                ignore = NULL, genotypes = "auto", partial_genotypes = "refuse",
                minus_one_as_missing = FALSE, centre = FALSE, standardise = FALSE,
                coordinates = NULL, id_column = "id")
}
\arguments{
  \item{x}{a data frame, a matrix, a genind, genlight or genpop object, or
    the path of a PLINK \code{.bed} file (see \code{\link{wombling}}).}
  \item{kind}{\code{"quantitative"}, \code{"dominant"} or \code{"codominant"}.}
  \item{x_column, y_column}{the coordinate columns.}
  \item{columns}{the data columns; all others by default.}
  \item{ignore}{columns to leave out of the data.}
  \item{genotypes}{\code{"auto"}, \code{"joined"} or \code{"split"}.}
  \item{partial_genotypes}{\code{"refuse"} or \code{"missing"}.}
  \item{minus_one_as_missing}{read -1 as missing in quantitative and dominant
    data.}
  \item{centre}{subtract each trait's mean first (quantitative data), so that a
    missing value weighs as an average value rather than as 0, as
    \code{zonaris-map --centre} does.}
  \item{standardise}{centre each trait, then divide it by the sample standard
    deviation of its observed values, as \code{zonaris-map --standardise} does;
    a trait whose standard deviation is 0 is refused.}
  \item{coordinates}{for a \code{.bed} path: a data frame of the individuals'
    positions, with columns \code{id_column}, \code{x_column} and
    \code{y_column}; every IID of the \code{.fam} needs its row.}
  \item{id_column}{the column of \code{coordinates} holding the IIDs.}
}
\details{A \code{.bed} is memory-mapped by the analysis library and read in
place, two bits a genotype; its variants are named by the \code{.bim}'s IDs
(\code{CHROM:POS} for \code{.}) and their alleles labelled A2 then A1, each
numbered only when carried, as \code{zonaris-map} numbers them. A genlight's
SNPs are read from its bits into a byte per genotype (the count of the
second allele, its first number). Both keep \code{data} compact: a mapped
file or a raw matrix, not allele codes.
A refused cell is named by its 1-based row and its column's name:
\code{data: row 11, column 'elev': trait 6 holds the value -1 ...}.}
\value{An object of class \code{zonaris_samples}: \code{kind}, \code{coords},
\code{data} (codominant: the allele codes, 0 missing), \code{variables},
\code{loci} (codominant: each locus's \code{name}, \code{labels} and
\code{first_code}) and \code{n_alleles}.}
\examples{
data(zonaris_sample)
s <- zonaris_samples(zonaris_sample)
s$loci[[1]]$labels
}
