# What the tests need from outside the package: the checkout (its demo grid
# and tables, DRAVIN_SOURCE, or the one these tests sit in) and the built
# command-line tool (DRAVIN_TOOL), whose answers the package is held to.
# With DRAVIN_R_REQUIRE_ALL set a missing one fails the test instead of
# skipping it (r/run-tests.sh sets it).

need <- function(ok, why) {
  if (ok) return(invisible(TRUE))
  if (nzchar(Sys.getenv("DRAVIN_R_REQUIRE_ALL"))) stop(why, call. = FALSE)
  skip(why)
}

checkout <- function() {
  for (dir in c(Sys.getenv("DRAVIN_SOURCE"), "../../.."))
    if (nzchar(dir) && file.exists(file.path(dir, "data", "demo.grid")))
      return(normalizePath(dir))
  need(FALSE, "no Dravin checkout (DRAVIN_SOURCE)")
}

demo_grid_path <- function() file.path(checkout(), "data", "demo.grid")

tool <- function() {
  path <- Sys.getenv("DRAVIN_TOOL")
  need(nzchar(path) && file.exists(path), "no dravin tool (DRAVIN_TOOL)")
  path
}

# Runs the tool; its standard output as lines, its exit status as an attribute.
run_tool <- function(...) {
  out <- suppressWarnings(system2(tool(), c(...), stdout = TRUE, stderr = FALSE))
  status <- attr(out, "status")
  attr(out, "status") <- if (is.null(status)) 0L else status
  out
}

# An imported grid with a defined area inside its frame: Debian's BETA2007
# grid (proj-data) through `dravin import`, made once per run.
imported_grid_path <- local({
  made <- NULL
  function() {
    source <- "/usr/share/proj/BETA2007.gsb"
    need(file.exists(source), "no /usr/share/proj/BETA2007.gsb (proj-data)")
    if (is.null(made)) {
      made <<- tempfile(fileext = ".grid")
      # Imported where no proj.db is found, so that the grid names its
      # systems but knows no EPSG code (coded_grid_path() adds them).
      empty <- tempfile("no-proj-db")
      dir.create(empty)
      old <- Sys.getenv("PROJ_DATA", unset = NA)
      on.exit(if (is.na(old)) Sys.unsetenv("PROJ_DATA") else Sys.setenv(PROJ_DATA = old))
      Sys.setenv(PROJ_DATA = empty)
      run_tool("import", source, made)
    }
    made
  }
})

# The imported grid with its systems' EPSG codes in the tag, after each
# name as an import writes them: the source grid's source system (here the
# GPS side) in bytes 68 to 97, its target in 98 to 127.
coded_grid_path <- local({
  made <- NULL
  function() {
    if (is.null(made)) {
      bytes <- readBin(imported_grid_path(), "raw", file.size(imported_grid_path()))
      field <- function(text) c(charToRaw(text), raw(30 - nchar(text)))
      bytes[69:98] <- field("DHDN90 EPSG:4314")
      bytes[99:128] <- field("ETRS89 EPSG:4258")
      made <<- tempfile(fileext = ".grid")
      writeBin(bytes, made)
    }
    made
  }
})

# A grid whose offsets alternate by 0.4 degrees between neighbouring
# samples, on which the exact inverse does not converge for some points.
wild_grid_path <- local({
  made <- NULL
  function() {
    if (is.null(made)) {
      s <- expand.grid(i = 0:15, j = 0:15)
      x <- s$i / 4
      y <- s$j / 4
      d <- ifelse((s$i + s$j) %% 2 == 1, 0.2, -0.2)
      table <- tempfile(fileext = ".csv")
      writeLines(c("x,y,shifted_x,shifted_y", sprintf("%.17g,%.17g,%.17g,%.17g", x, y, x + d, y - d)), table)
      made <<- tempfile(fileext = ".grid")
      run_tool("make", "-S", "4", table, made)
    }
    made
  }
})

# The tool's convert on the points, each coordinate as the text of 17
# decimals (which tells any two doubles of these sizes apart), and TRUE
# where the tool marked the line as failed.
tool_convert <- function(grid_path, x, y, ...) {
  points <- tempfile(fileext = ".txt")
  writeLines(sprintf("%.17g %.17g", x, y), points)
  out <- run_tool("convert", "-g", grid_path, "-d", "17", "-q", ..., points)
  failed <- startsWith(out, "* ")
  fields <- strsplit(out, " ", fixed = TRUE)
  list(x = vapply(fields, `[`, "", 1L), y = vapply(fields, `[`, "", 2L), failed = failed)
}

decimals <- function(v) sprintf("%.17f", v)

# The tool's options for Mas to GPS by one lookup: -I, or -I --one-lookup
# where the tool's -I iterates by default.
one_lookup <- function() {
  help <- run_tool("convert", "--help")
  if (any(grepl("--one-lookup", help, fixed = TRUE))) c("-I", "--one-lookup") else "-I"
}
