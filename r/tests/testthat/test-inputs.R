# How points go in and come out: vectors, matrices and data frames,
# recycling, NA and NaN, empty inputs, and what is refused.

test_that("vectors, a two-column matrix and a data frame's columns give the same matrix", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  x <- c(10.5, 11.3, 13.5, 20)
  y <- c(50.5, 51.2, 52.5, 51)
  expected <- to_mas(grid, x, y)
  expect_identical(dim(expected), c(4L, 2L))
  expect_identical(colnames(expected), c("x", "y"))
  expect_identical(to_mas(grid, cbind(x, y)), expected)
  expect_identical(to_mas(grid, data.frame(lon = x, lat = y)), expected)
  frame <- data.frame(id = 1:4, lat = y, lon = x)
  expect_identical(to_mas(grid, frame$lon, frame$lat), expected)
  expect_identical(to_mas(grid, frame[c("lon", "lat")]), expected)
  # Integers are numbers too.
  expect_identical(to_mas(grid, 11L, 51L), to_mas(grid, 11, 51))
  for (f in list(function(...) to_gps(grid, ...), function(...) to_gps(grid, ..., exact = FALSE)))
    expect_identical(f(cbind(x, y)), f(x, y))
  expect_identical(contains(grid, cbind(x, y)), c(TRUE, TRUE, TRUE, FALSE))
})

test_that("recycling follows base R", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  x <- c(10.5, 11.3, 12.2, 13.5)
  one_by_one <- function(x, y) do.call(rbind, Map(function(a, b) to_mas(grid, a, b), x, y))
  expect_identical(to_mas(grid, x, 51.2), one_by_one(x, rep(51.2, 4)))
  expect_identical(to_mas(grid, 11.3, c(50.5, 51.5)), one_by_one(c(11.3, 11.3), c(50.5, 51.5)))
  expect_identical(to_mas(grid, x, c(50.5, 51.5)), one_by_one(x, c(50.5, 51.5, 50.5, 51.5)))
  expect_identical(contains(grid, c(11, 20, 11), 51), c(TRUE, FALSE, TRUE))
  expect_warning(m <- to_mas(grid, x[1:3], c(50.5, 51.5)), "multiple of shorter")
  expect_identical(m, one_by_one(x[1:3], c(50.5, 51.5, 50.5)))
  # A zero length wins, as in numeric(0) + 1:3.
  expect_identical(dim(to_mas(grid, numeric(0), 1:3)), c(0L, 2L))
})

test_that("NA and NaN stay missing, on both axes, in every call", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  x <- c(11.3, NA, 11.3, NaN, 11.3, NA)
  y <- c(51.2, 51.2, NA, 51.2, NaN, NaN)
  calls <- list(to_mas = function(x, y) to_mas(grid, x, y),
                to_gps = function(x, y) to_gps(grid, x, y, exact = FALSE),
                exact = function(x, y) to_gps(grid, x, y))
  for (name in names(calls)) {
    m <- calls[[name]](x, y)
    expect_identical(m[1, ], calls[[name]](11.3, 51.2)[1, ], label = name)
    # NA wins over NaN; NaN alone stays NaN (is.na is TRUE for both).
    expect_identical(is.na(m[, "x"]) & !is.nan(m[, "x"]), c(FALSE, TRUE, TRUE, FALSE, FALSE, TRUE), label = name)
    expect_identical(is.nan(m[, "x"]), c(FALSE, FALSE, FALSE, TRUE, TRUE, FALSE), label = name)
    expect_identical(is.na(m[, "x"]), is.na(m[, "y"]), label = name)
    expect_identical(is.nan(m[, "x"]), is.nan(m[, "y"]), label = name)
  }
  expect_identical(contains(grid, x, y), c(TRUE, NA, NA, NA, NA, NA))
  # A matrix goes to the library as it is, and keeps to the same rule.
  expect_identical(to_mas(grid, cbind(x, y)), to_mas(grid, x, y))
  expect_identical(contains(grid, cbind(x, y)), contains(grid, x, y))
  # A vector of NA alone is logical in R.
  expect_identical(to_mas(grid, NA, NA), matrix(NA_real_, 1, 2, dimnames = list(NULL, c("x", "y"))))
})

test_that("empty inputs give empty answers", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  empty <- matrix(numeric(0), 0, 2, dimnames = list(NULL, c("x", "y")))
  expect_identical(to_mas(grid, numeric(0), numeric(0)), empty)
  expect_identical(to_gps(grid, numeric(0), numeric(0)), empty)
  expect_identical(to_gps(grid, matrix(numeric(0), 0, 2), exact = FALSE), empty)
  expect_identical(to_mas(grid, data.frame(x = numeric(0), y = numeric(0))), empty)
  expect_identical(contains(grid, numeric(0), numeric(0)), logical(0))
})

test_that("inputs that are not points are refused with a message", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  refused <- list(
    list(quote(to_mas(grid, "11.3", 51.2)), "numeric"),
    list(quote(to_mas(grid, factor(11), 51.2)), "numeric"),
    list(quote(to_mas(grid, list(11.3), 51.2)), "numeric"),
    list(quote(to_mas(grid, cbind(1, 2, 3))), "two columns"),
    list(quote(to_mas(grid, c(11.3, 51.2))), "two columns"),
    list(quote(to_gps(grid, 11.3, 51.2, exact = NA)), "TRUE or FALSE"),
    list(quote(to_mas(grid, 11.3, 51.2, threads = -1)), "threads"),
    list(quote(to_mas(grid, 11.3, 51.2, threads = 1.5)), "threads"),
    list(quote(to_mas("data/demo.grid", 11.3, 51.2)), "grid_open"),
    list(quote(grid_open(c("a", "b"))), "one file name"),
    list(quote(grid_open(NA_character_)), "one file name"))
  for (r in refused) expect_error(eval(r[[1]]), r[[2]], label = deparse(r[[1]]))
})

test_that("threads change nothing in the answers", {
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  set.seed(3)
  n <- 100000
  x <- runif(n, 9.5, 14.5)
  y <- runif(n, 49.5, 53.5)
  expect_identical(to_mas(grid, x, y, threads = 4), to_mas(grid, x, y))
  expect_identical(to_gps(grid, x, y, threads = 0), to_gps(grid, x, y))
  expect_identical(contains(grid, x, y, threads = 3), contains(grid, x, y))
})
