library(testthat)
library(zonaris)
test_check("zonaris")
