library(testthat)
library(dravin)

test_check("dravin")
