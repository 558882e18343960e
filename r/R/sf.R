# sf's geometries: every coordinate array of an sfc converted in one pass
# of C over a copy, the geometry types, Z and M kept.

# The sf CRS of an EPSG code the grid knows; NULL where it knows none.
epsg_crs <- function(code) {
  if (is.na(code)) NULL else sf::st_crs(code)
}

st_dravin <- function(x, grid, direction = c("to_mas", "to_gps"), exact = TRUE, threads = 1L) {
  if (!requireNamespace("sf", quietly = TRUE))
    stop("st_dravin needs the sf package", call. = FALSE)
  direction <- match.arg(direction)
  if (inherits(x, "sf")) {
    sf::st_geometry(x) <- st_dravin(sf::st_geometry(x), grid, direction, exact, threads)
    return(x)
  }
  if (!inherits(x, "sfc")) stop("x must be an sf or sfc object", call. = FALSE)
  grid <- checked_grid(grid)
  code <- if (direction == "to_mas") "to_mas" else if (check_flag(exact, "exact")) "to_gps_exact" else "to_gps"
  info <- grid_info(grid)
  from <- epsg_crs(if (direction == "to_mas") info$gps_epsg else info$mas_epsg)
  to <- epsg_crs(if (direction == "to_mas") info$mas_epsg else info$gps_epsg)
  crs <- sf::st_crs(x)
  if (!is.null(from) && !is.na(crs) && crs != from)
    warning(sprintf("x's CRS is not %s, the system the grid converts from", from$input), call. = FALSE)

  geometries <- converged(.Call(C_dravin_r_convert_tree, grid, code, unclass(x),
                                check_threads(threads)))
  for (a in c("bbox", "crs", "precision", "n_empty", "z_range", "m_range", "classes"))
    attr(geometries, a) <- NULL
  sf::st_sfc(geometries, crs = if (is.null(to)) crs else to, precision = sf::st_precision(x))
}
