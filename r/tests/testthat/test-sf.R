# sf geometries: types, Z and M, empties (a point's NA, NA; a line's no
# rows), the CRS, sf tables.

# Every coordinate row below a geometry set, in order: x, y, then Z/M.
coordinate_rows <- function(g) {
  if (is.list(g)) return(do.call(rbind, c(list(matrix(numeric(0), 0, 4)), lapply(g, coordinate_rows))))
  m <- if (is.matrix(g)) unclass(g) else matrix(unclass(g), 1)
  if (nrow(m) == 0 || ncol(m) < 2) return(matrix(numeric(0), 0, 4))
  cbind(m, matrix(NA_real_, nrow(m), 4 - ncol(m)))
}

geometry_sets <- function() {
  ring <- rbind(c(11, 51), c(12.5, 51.1), c(12, 52.4), c(11, 51))
  line <- rbind(c(10.2, 50.1), c(11.7, 51.9), c(13.9, 52.9))
  zm <- function(m, extra) cbind(m, matrix(seq_len(nrow(m) * extra), nrow(m)))
  list(
    point = sf::st_sfc(sf::st_point(c(11.3, 51.2)), sf::st_point(c(20, 51)), sf::st_point()),
    multipoint = sf::st_sfc(sf::st_multipoint(line)),
    linestring = sf::st_sfc(sf::st_linestring(line), sf::st_linestring()),
    multilinestring = sf::st_sfc(sf::st_multilinestring(list(line, line[2:3, ]))),
    polygon = sf::st_sfc(sf::st_polygon(list(ring)), sf::st_polygon()),
    multipolygon = sf::st_sfc(sf::st_multipolygon(list(list(ring), list(ring + 0.5)))),
    collection = sf::st_sfc(sf::st_geometrycollection(list(sf::st_point(c(11.3, 51.2)), sf::st_linestring(line)))),
    mixed = sf::st_sfc(sf::st_point(c(11.3, 51.2)), sf::st_polygon(list(ring))),
    xyz = sf::st_sfc(sf::st_point(c(11.3, 51.2, 7)), sf::st_linestring(zm(line, 1))),
    xym = sf::st_sfc(sf::st_linestring(zm(line, 1), dim = "XYM")),
    xyzm = sf::st_sfc(sf::st_point(c(11.3, 51.2, 7, 8)), sf::st_polygon(list(cbind(ring, 7, 8)))))
}

test_that("st_dravin converts every vertex as to_mas and to_gps do, keeping types, Z, M and empties", {
  skip_if_not_installed("sf")
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  directions <- list(
    list(direction = "to_mas", exact = TRUE, f = function(x, y) to_mas(grid, x, y)),
    list(direction = "to_gps", exact = TRUE, f = function(x, y) to_gps(grid, x, y)),
    list(direction = "to_gps", exact = FALSE, f = function(x, y) to_gps(grid, x, y, exact = FALSE)))
  for (name in names(sets <- geometry_sets())) {
    given <- sets[[name]]
    rows <- coordinate_rows(given)
    for (d in directions) {
      what <- paste(name, d$direction, d$exact)
      out <- st_dravin(given, grid, d$direction, exact = d$exact)
      expect_identical(class(out), class(given), label = what)
      expect_identical(lapply(out, class), lapply(given, class), label = what)
      converted <- coordinate_rows(out)
      expect_identical(unname(converted[, 1:2, drop = FALSE]), unname(d$f(rows[, 1], rows[, 2])), label = what)
      expect_identical(converted[, 3:4], rows[, 3:4], label = what)
      # The box is the converted one.
      r <- apply(converted[, 1:2, drop = FALSE], 2, range, na.rm = TRUE)
      expect_equal(unname(as.numeric(sf::st_bbox(out))), c(r[1, ], r[2, ]), label = what)
    }
    expect_identical(given, sets[[name]], label = paste(name, "left as it was"))
  }
})

test_that("st_dravin keeps an sf table's other columns and a CRS the grid does not name", {
  skip_if_not_installed("sf")
  for (path in c(demo_grid_path(), imported_grid_path())) {
    grid <- grid_open(path)
    # The imported grid names its systems, but by name only: no CRS to set.
    table <- sf::st_sf(id = 1:2, name = c("a", "b"),
                       geometry = sf::st_sfc(sf::st_point(c(11.3, 51.2)), sf::st_point(c(12, 52)), crs = 4326))
    out <- st_dravin(table, grid)
    expect_s3_class(out, "sf")
    expect_identical(sf::st_drop_geometry(out), sf::st_drop_geometry(table))
    expect_identical(sf::st_crs(out), sf::st_crs(table))
    expect_identical(unname(sf::st_coordinates(out)), unname(to_mas(grid, sf::st_coordinates(table))))
    expect_identical(sf::st_crs(st_dravin(sf::st_geometry(table), grid, "to_gps")), sf::st_crs(4326))
    close(grid)
  }
})

test_that("st_dravin sets the CRS of the side it converts to where the grid knows its EPSG code", {
  skip_if_not_installed("sf")
  grid <- grid_open(coded_grid_path())
  on.exit(close(grid))
  info <- grid_info(grid)
  expect_identical(info[c("gps_system", "gps_epsg", "mas_system", "mas_epsg")],
                   list(gps_system = "DHDN90", gps_epsg = 4314L, mas_system = "ETRS89", mas_epsg = 4258L))
  point <- function(crs) sf::st_sfc(sf::st_point(c(11.3, 51.2)), crs = crs)
  cases <- list(
    list(direction = "to_mas", given = 4314, expected = 4258, warns = FALSE),
    list(direction = "to_gps", given = 4258, expected = 4314, warns = FALSE),
    list(direction = "to_mas", given = NA_integer_, expected = 4258, warns = FALSE),
    # A CRS that is not the side converted from is converted all the same, with a word.
    list(direction = "to_mas", given = 4326, expected = 4258, warns = TRUE),
    list(direction = "to_gps", given = 4314, expected = 4314, warns = TRUE))
  for (case in cases) {
    what <- paste(case$direction, case$given)
    out <- NULL
    run <- quote(out <- st_dravin(point(case$given), grid, case$direction))
    if (case$warns) expect_warning(eval(run), "converts from", label = what) else expect_silent(eval(run))
    expect_identical(sf::st_crs(out), sf::st_crs(case$expected), label = what)
  }
})

test_that("st_dravin refuses what is not a geometry set", {
  skip_if_not_installed("sf")
  grid <- grid_open(demo_grid_path())
  on.exit(close(grid))
  expect_error(st_dravin(data.frame(x = 1), grid), "sf or sfc")
  expect_error(st_dravin(sf::st_sfc(sf::st_point(c(1, 2))), grid, "sideways"), "should be one of")
})
