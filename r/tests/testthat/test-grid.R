# Grids: what they hold, files refused, closing and the finalizer.

# The number after "label: " in the tool's info output, or the two of "a .. b".
info_numbers <- function(lines, label) {
  line <- grep(label, lines, fixed = TRUE, value = TRUE)[1]
  rest <- sub(label, "", line, fixed = TRUE)
  as.numeric(regmatches(rest, gregexpr("-?[0-9]+(\\.[0-9]+)?(e-?[0-9]+)?", rest))[[1]])
}

test_that("grid_info gives what the tool's info shows", {
  for (path in c(demo_grid_path(), imported_grid_path())) {
    info <- grid_info(grid <- grid_open(path))
    close(grid)
    shown <- run_tool("info", path)
    expect_identical(info$path, path)
    expect_identical(info$subdivisions, as.integer(info_numbers(shown, "subdivisions per degree (S):")))
    expect_identical(info$record_count, info_numbers(shown, "record count:"))
    expect_identical(unname(info$bounds[c("xmin", "xmax")]), info_numbers(shown, "x bounds:"))
    expect_identical(unname(info$bounds[c("ymin", "ymax")]), info_numbers(shown, "y bounds:"))
    expect_equal(unname(info$accepted_range[c("xmin", "xmax")]), info_numbers(shown, "accepted x range:"), tolerance = 1e-15)
    expect_equal(unname(info$accepted_range[c("ymin", "ymax")]), info_numbers(shown, "accepted y range:"), tolerance = 1e-15)
    systems <- grep("^systems: ", shown, value = TRUE)
    if (length(systems) == 0) {
      expect_false(info$from_source)
      expect_identical(info$defined_area, info$accepted_range)
      expect_identical(c(info$gps_system, info$mas_system), c("", ""))
      expect_identical(c(info$gps_epsg, info$mas_epsg), c(NA_integer_, NA_integer_))
    } else {
      expect_true(info$from_source)
      area <- info_numbers(shown, "defined area (tag in bytes 28-127):")
      expect_equal(unname(info$defined_area[c("xmin", "xmax", "ymin", "ymax")]), area, tolerance = 1e-15)
      for (said in c(paste("GPS is", info$gps_system), paste("Mas is", info$mas_system),
                     sprintf("%s system is GPS", if (info$gps_is_source_target) "target" else "source")))
        expect_true(grepl(said, systems, fixed = TRUE), label = said)
    }
  }
})

test_that("a grid file the library refuses raises its code and text", {
  dir <- tempfile()
  dir.create(dir)
  demo <- readBin(demo_grid_path(), "raw", 10000)
  writeBin(demo[1:10], short <- file.path(dir, "short.grid"))
  writeBin(demo[1:300], cut <- file.path(dir, "cut.grid"))
  refused <- list(
    list(path = file.path(dir, "missing.grid"), code = 2L, text = "cannot open the file"),
    list(path = dir, code = 3L, text = "not a regular file"),
    list(path = short, code = 4L),
    list(path = cut, code = 11L),
    list(path = file.path(checkout(), "data", "demo_table.csv"), code = 7L))
  for (r in refused) {
    e <- tryCatch(grid_open(r$path), dravin_grid_error = function(e) e)
    expect_s3_class(e, "dravin_grid_error")
    expect_identical(e$code, r$code, label = r$path)
    # The tool says why it refuses a file it could read, in the library's words.
    text <- if (is.null(r$text)) {
      line <- suppressWarnings(system2(tool(), c("convert", "-g", r$path, "1", "2"), stdout = FALSE,
                                       stderr = TRUE))
      sub(".*: ", "", line[1])
    } else r$text
    expect_identical(e$text, text, label = r$path)
    expect_identical(conditionMessage(e), sprintf("%s: %s (code %d)", r$path, text, r$code))
    expect_identical(e$path, r$path)
  }
})

test_that("a closed grid refuses every call, and closing again does nothing", {
  grid <- grid_open(demo_grid_path())
  same <- grid
  expect_true(is_open(grid))
  close(grid)
  expect_false(is_open(same))
  expect_silent(close(same))
  calls <- list(function() to_mas(same, 11.3, 51.2), function() to_gps(same, 11.3, 51.2),
                function() to_gps(same, 11.3, 51.2, exact = FALSE), function() contains(same, 11.3, 51.2),
                function() grid_info(same))
  if (requireNamespace("sf", quietly = TRUE))
    calls <- c(calls, function() st_dravin(sf::st_sfc(sf::st_point(c(11.3, 51.2))), same))
  for (f in calls) expect_error(f(), class = "dravin_closed_error", regexp = "the grid is closed")
  expect_output(print(same), "closed")
})

test_that("grids left to R are freed by the finalizer", {
  status <- "/proc/self/status"
  need(file.exists(status), "no /proc/self/status to read the memory in use")
  rss <- function() {
    gc()
    as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", grep("^VmRSS:", readLines(status), value = TRUE))) * 1024
  }
  path <- imported_grid_path()
  size <- file.size(path)
  for (i in 1:20) grid_open(path)
  before <- rss()
  for (i in 1:200) {
    grid_open(path)
    if (i %% 10 == 0) gc()
  }
  # Kept, the 200 grids would hold 200 times the file's size.
  expect_lt(rss() - before, 20 * size)
})
