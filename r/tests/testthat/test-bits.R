# Every answer the package gives is the grid library's, bit for bit: held
# to the command-line tool's answers for the same points, computed in this
# run (the tool converts through the same library calls).

# Values on and one or two doubles either side of each edge of the
# accepted range and of the defined area, and on lattice lines.
edge_values <- function(lo, hi, tolerance, s) {
  ends <- c(lo, hi, lo - tolerance, hi + tolerance)
  lattice <- lo + c(1, 2, 7) / s
  v <- c(ends, lattice)
  unique(c(v, v * (1 + 2^-52), v * (1 - 2^-52), v * (1 + 2^-51)))
}

test_points <- function(grid, n = 3000) {
  info <- grid_info(grid)
  r <- info$accepted_range
  a <- info$defined_area
  s <- info$subdivisions
  edges <- expand.grid(
    x = c(edge_values(r[["xmin"]], r[["xmax"]], 0, s), edge_values(a[["xmin"]], a[["xmax"]], info$edge_tolerance, s)),
    y = c(edge_values(r[["ymin"]], r[["ymax"]], 0, s), edge_values(a[["ymin"]], a[["ymax"]], info$edge_tolerance, s))
  )
  set.seed(20261230)
  # Random points over the frame and half a degree beyond it.
  b <- info$bounds
  random <- data.frame(x = runif(n, b[["xmin"]] - 0.5, b[["xmax"]] + 0.5),
                       y = runif(n, b[["ymin"]] - 0.5, b[["ymax"]] + 0.5))
  rbind(edges, random)
}

expect_tool_bits <- function(mine, theirs, what) {
  ok <- !theirs$failed
  expect_identical(is.na(mine[, "x"]), !ok, label = paste(what, ": NA where the tool failed a line"))
  expect_identical(decimals(mine[ok, "x"]), theirs$x[ok], label = paste(what, "x"))
  expect_identical(decimals(mine[ok, "y"]), theirs$y[ok], label = paste(what, "y"))
}

for (case in list(list(name = "the demo grid", path = demo_grid_path),
                  list(name = "an imported grid", path = imported_grid_path))) {
  test_that(paste("conversions and contains give the tool's bits on", case$name), {
    path <- case$path()
    grid <- grid_open(path)
    on.exit(close(grid))
    p <- test_points(grid)

    mas <- to_mas(grid, p$x, p$y)
    expect_tool_bits(mas, tool_convert(path, p$x, p$y), "to_mas")

    inside <- contains(grid, p$x, p$y)
    outside_lines <- tool_convert(path, p$x, p$y, "--outside")$failed
    expect_identical(inside, !outside_lines)
    expect_true(any(inside) && !all(inside))

    # Mas points: the images of the test points, and the test points themselves.
    m <- rbind(as.data.frame(mas), p)
    expect_tool_bits(to_gps(grid, m$x, m$y, exact = FALSE), tool_convert(path, m$x, m$y, one_lookup()), "to_gps")
    expect_tool_bits(to_gps(grid, m$x, m$y), tool_convert(path, m$x, m$y, "-I", "--exact"), "exact to_gps")
  })
}

test_that("an exact inverse that does not converge is NA on both axes, with a warning, as the tool fails it", {
  path <- wild_grid_path()
  grid <- grid_open(path)
  on.exit(close(grid))
  set.seed(7)
  m <- data.frame(x = runif(400, 0.2, 3.5), y = runif(400, 0.2, 3.5))
  expect_warning(gps <- to_gps(grid, m), "[0-9]+ points? did not converge \\(NA\\): .")
  theirs <- tool_convert(path, m$x, m$y, "-I", "--exact")
  expect_true(any(theirs$failed) && !all(theirs$failed))
  expect_tool_bits(gps, theirs, "exact to_gps")
  expect_identical(is.na(gps[, "y"]), theirs$failed)
})
