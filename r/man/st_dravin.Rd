\name{st_dravin}
\alias{st_dravin}
\title{Convert sf geometries}
\description{
Converts every vertex of an \code{sfc} geometry set, or of an \code{sf}
table's geometry, as \code{\link{to_mas}} or \code{\link{to_gps}} would,
keeping the geometry types, empty geometries and any Z and M values.
Needs the sf package.
}
\usage{
st_dravin(x, grid, direction = c("to_mas", "to_gps"), exact = TRUE, threads = 1L)
}
\arguments{
\item{x}{an \code{sfc} or \code{sf} object.}
\item{grid}{an open grid from \code{\link{grid_open}}.}
\item{direction}{\code{"to_mas"} or \code{"to_gps"}.}
\item{exact, threads}{as for \code{\link{to_gps}}.}
}
\value{
\code{x} with its coordinates converted and its bounding box made anew.
Where the grid knows the EPSG code of the system converted to
(\code{\link{grid_info}}'s \code{mas_epsg} or \code{gps_epsg}), that is
the CRS of the result; otherwise x's CRS is kept.  Where it knows the code
of the system converted from and x's CRS is another, a warning says so.
}
\examples{
path <- file.path(Sys.getenv("DRAVIN_SOURCE", "."), "data", "demo.grid")
if (file.exists(path) && requireNamespace("sf", quietly = TRUE)) {
  g <- grid_open(path)
  line <- sf::st_sfc(sf::st_linestring(rbind(c(11, 51), c(12, 52))))
  st_dravin(line, g)
  close(g)
}
}
