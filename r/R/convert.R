# The conversions of points given as vectors, a two-column matrix or a data
# frame's columns.


# x and y as two double vectors, recycled as base R's arithmetic recycles:
# to the longer length, or to none when either is empty, with base R's
# warning when the longer is not a multiple of the shorter.  A length of 1
# is left for the grid library to repeat.  A double matrix of two columns
# goes as it is, y NULL.
coordinates <- function(x, y) {
  if (missing(y) || is.null(y)) {
    if (!(is.matrix(x) || is.data.frame(x)) || ncol(x) != 2L)
      stop("give x and y, or a matrix or data frame of two columns (x, y)", call. = FALSE)
    if (is.matrix(x) && is.double(x)) return(list(x = x, y = NULL))
    y <- x[, 2L, drop = TRUE]
    x <- x[, 1L, drop = TRUE]
  }
  for (v in list(x, y))
    if (!(is.numeric(v) || is.logical(v)) || is.factor(v))
      stop("coordinates must be numeric", call. = FALSE)
  x <- as.double(x)
  y <- as.double(y)
  nx <- length(x)
  ny <- length(y)
  n <- if (nx == 0L || ny == 0L) 0L else max(nx, ny)
  if (n > 0L && n %% min(nx, ny) != 0L)
    warning("longer object length is not a multiple of shorter object length", call. = FALSE)
  if (nx != n && nx != 1L) x <- rep_len(x, n)
  if (ny != n && ny != 1L) y <- rep_len(y, n)
  list(x = x, y = y)
}

check_threads <- function(threads) {
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 0 ||
      threads != trunc(threads) || threads > .Machine$integer.max)
    stop("threads must be one whole number, 0 (every processor) or more", call. = FALSE)
  as.integer(threads)
}

check_flag <- function(flag, name) {
  if (!is.logical(flag) || length(flag) != 1L || is.na(flag))
    stop(sprintf("%s must be TRUE or FALSE", name), call. = FALSE)
  flag
}

# The warning for exact inverses that did not converge; the attribute goes.
converged <- function(result) {
  count <- attr(result, "not_converged")
  if (!is.null(count)) {
    attr(result, "not_converged") <- NULL
    if (count > 0)
      warning(sprintf("%.0f point%s did not converge (NA): %s", count, if (count == 1) "" else "s",
                      .Call(C_dravin_r_not_converged_text)), call. = FALSE)
  }
  result
}

convert <- function(grid, direction, x, y, threads) {
  grid <- checked_grid(grid)
  xy <- coordinates(x, y)
  converged(.Call(C_dravin_r_convert, grid, direction, xy$x, xy$y, check_threads(threads)))
}

to_mas <- function(grid, x, y, threads = 1L) {
  convert(grid, "to_mas", x, y, threads)
}

to_gps <- function(grid, x, y, exact = TRUE, threads = 1L) {
  convert(grid, if (check_flag(exact, "exact")) "to_gps_exact" else "to_gps", x, y, threads)
}

contains <- function(grid, x, y, threads = 1L) {
  grid <- checked_grid(grid)
  xy <- coordinates(x, y)
  .Call(C_dravin_r_contains, grid, xy$x, xy$y, check_threads(threads))
}
