\name{grid_info}
\alias{grid_info}
\title{What a grid holds}
\description{The grid's header, its accepted range, its defined area and
the systems it names.}
\usage{
grid_info(grid)
}
\arguments{
\item{grid}{an open grid from \code{\link{grid_open}}.}
}
\value{
A list: \code{path}; \code{subdivisions} (samples per degree on each
axis); \code{record_count}; \code{bounds}, the header's whole-degree frame;
\code{accepted_range}, the points the lookup converts, both ends included;
\code{defined_area}, where the conversions answer (an imported grid's
source extent, else the accepted range), and \code{edge_tolerance}, how far
beyond its edges still counts as on them; \code{from_source}, whether the
grid carries a source's extent; \code{wraps_longitude}; \code{gps_system}
and \code{mas_system}, the systems an imported grid names (\code{""}
otherwise); \code{gps_epsg} and \code{mas_epsg}, their EPSG codes
(\code{NA} where the grid knows none); and \code{gps_is_source_target}.  Each box is a named vector
\code{xmin, ymin, xmax, ymax}, as sf's.
}
\examples{
path <- file.path(Sys.getenv("DRAVIN_SOURCE", "."), "data", "demo.grid")
if (file.exists(path)) {
  g <- grid_open(path)
  str(grid_info(g))
  close(g)
}
}
