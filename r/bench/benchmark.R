# 10^6 points GPS to Mas: dravin's to_mas against sf::sf_project with a PROJ
# pipeline (hgridshift) on the same grid, exported to NTv2 by the tool, in
# one run.  Both convert the same random points inside the grid's defined
# area, in one thread; the best of five runs each is taken.  Prints both
# times, the ratio and the largest difference between the two answers.
#
#     DRAVIN_TOOL=build/tools/dravin Rscript r/bench/benchmark.R [WORK_DIR]
#
# The grid is Debian's BETA2007 (proj-data) through `dravin import`, or the
# demo grid where that is missing.  Run from the checkout's top.
suppressPackageStartupMessages({
  library(dravin)
  library(sf)
})
args <- commandArgs(trailingOnly = TRUE)
work <- if (length(args) >= 1) args[1] else tempfile("dravin-bench")
dir.create(work, showWarnings = FALSE, recursive = TRUE)
tool <- Sys.getenv("DRAVIN_TOOL")
if (!nzchar(tool)) stop("set DRAVIN_TOOL to the dravin tool")
Sys.setenv(PROJ_NETWORK = "OFF")

run <- function(...) {
  status <- system2(tool, c(...), stdout = FALSE)
  if (status != 0) stop("dravin ", paste(c(...), collapse = " "), " failed")
}
source <- "/usr/share/proj/BETA2007.gsb"
grid_path <- if (file.exists(source)) {
  p <- file.path(work, "BETA2007.grid")
  run("import", source, p)
  p
} else "data/demo.grid"
ntv2 <- file.path(work, "exported.gsb")
run("export", "--ntv2", grid_path, ntv2)

grid <- grid_open(grid_path)
area <- grid_info(grid)$defined_area
n <- 1e6
set.seed(1)
# Kept a hundredth of a degree inside the edges, where both answer.
pts <- cbind(runif(n, area[["xmin"]] + 0.01, area[["xmax"]] - 0.01),
             runif(n, area[["ymin"]] + 0.01, area[["ymax"]] - 0.01))
pipeline <- paste0("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad ",
                   "+step +proj=hgridshift +grids=", ntv2, " +step +proj=unitconvert +xy_in=rad +xy_out=deg")

best <- function(f) {
  times <- vapply(1:5, function(i) system.time(f())[["elapsed"]], 0)
  min(times)
}
mine <- to_mas(grid, pts)
theirs <- sf_project(pipeline, pts = pts, keep = TRUE)
dravin_seconds <- best(function() to_mas(grid, pts))
proj_seconds <- best(function() sf_project(pipeline, pts = pts, keep = TRUE))
difference <- max(abs(mine - theirs))

cat(sprintf("grid: %s (exported to NTv2 for PROJ)\n", grid_path))
cat(sprintf("to_mas:     %.4f s for %.0f points\n", dravin_seconds, n))
cat(sprintf("sf_project: %.4f s for %.0f points\n", proj_seconds, n))
cat(sprintf("ratio: %.1fx (goal >= 10x)\n", proj_seconds / dravin_seconds))
cat(sprintf("largest difference between the answers: %.3g degrees\n", difference))
close(grid)
