# Grids: opened from a file, closed by close() or when R collects them.

# The condition a refused grid raises, with the grid library's code and text.
grid_error <- function(code, path) {
  text <- .Call(C_dravin_r_status_text, code)
  structure(
    class = c("dravin_grid_error", "error", "condition"),
    list(message = sprintf("%s: %s (code %d)", path, text, code), call = sys.call(-1),
         code = code, text = text, path = path)
  )
}

grid_open <- function(path) {
  if (!is.character(path) || length(path) != 1L || is.na(path) || !nzchar(path))
    stop("path must be one file name")
  result <- .Call(C_dravin_r_open, path.expand(path))
  if (is.integer(result)) stop(grid_error(result, path))
  structure(result, class = "dravin_grid", path = path)
}

close.dravin_grid <- function(con, ...) {
  .Call(C_dravin_r_close, con)
  invisible(NULL)
}

is_open <- function(grid) {
  inherits(grid, "dravin_grid") && .Call(C_dravin_r_is_open, grid)
}

# The grid for a call: an open dravin grid, or a condition.
checked_grid <- function(grid) {
  if (!inherits(grid, "dravin_grid")) stop("grid must be a grid from grid_open()", call. = FALSE)
  if (!.Call(C_dravin_r_is_open, grid))
    stop(structure(class = c("dravin_closed_error", "error", "condition"),
                   list(message = sprintf("%s: the grid is closed", attr(grid, "path")),
                        call = sys.call(-1))))
  grid
}

grid_info <- function(grid) {
  info <- .Call(C_dravin_r_info, checked_grid(grid))
  c(list(path = attr(grid, "path")), info)
}

print.dravin_grid <- function(x, ...) {
  if (!is_open(x)) {
    cat(sprintf("<dravin grid '%s', closed>\n", attr(x, "path")))
  } else {
    info <- grid_info(x)
    b <- info$bounds
    cat(sprintf("<dravin grid '%s': S=%d, x %g..%g, y %g..%g, %.0f records>\n", info$path,
                info$subdivisions, b[["xmin"]], b[["xmax"]], b[["ymin"]], b[["ymax"]], info$record_count))
  }
  invisible(x)
}
