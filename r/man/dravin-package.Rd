\name{dravin-package}
\alias{dravin-package}
\alias{dravin}
\docType{package}
\title{Offset-grid conversions between GPS degrees and the Mas system}
\description{
Converts points between GPS degrees and the Mas system by bilinear
interpolation of a grid of offsets, through the Dravin grid library: every
answer is, bit for bit, the library's for the same point on the same grid.
Open a grid with \code{\link{grid_open}}, convert with \code{\link{to_mas}}
and \code{\link{to_gps}}, ask \code{\link{contains}} and
\code{\link{grid_info}}; \code{\link{st_dravin}} converts sf geometries.
}
\details{
Coordinates are degrees, x (the longitude) first, in and out.  A point
outside the grid's defined area passes through unchanged.
}
