\name{to_mas}
\alias{to_mas}
\alias{to_gps}
\alias{contains}
\title{Convert points between GPS and Mas}
\description{
\code{to_mas} converts GPS points to Mas, \code{to_gps} Mas points to GPS:
with \code{exact = TRUE} the GPS point whose \code{to_mas} image the Mas
point is (within 1e-12 degrees), else by one lookup at the Mas point.
\code{contains} tells which GPS points lie in the grid's defined area, the
points \code{to_mas} converts.
}
\usage{
to_mas(grid, x, y, threads = 1L)
to_gps(grid, x, y, exact = TRUE, threads = 1L)
contains(grid, x, y, threads = 1L)
}
\arguments{
\item{grid}{an open grid from \code{\link{grid_open}}.}
\item{x, y}{the longitudes and latitudes, degrees, as numeric vectors
(recycled as base R's arithmetic recycles them); or \code{x} alone, a
matrix or data frame of two columns, x then y.}
\item{exact}{\code{TRUE} or \code{FALSE}.}
\item{threads}{1 works in R's thread; k splits large inputs over at most k
threads, 0 over every processor.  The answers are the same bits.}
}
\value{
\code{to_mas}, \code{to_gps}: a numeric matrix with columns \code{x} and
\code{y}, a row a point.  \code{contains}: a logical vector.
}
\details{
A point outside the defined area passes through unchanged.  A point with
\code{NA} in either coordinate is \code{NA} in both columns (and in
\code{contains}); otherwise one with \code{NaN} in either is \code{NaN} in
both.  A point the exact inverse does not converge for is \code{NA}, with a
warning that counts them and gives the library's reason.
}
\examples{
path <- file.path(Sys.getenv("DRAVIN_SOURCE", "."), "data", "demo.grid")
if (file.exists(path)) {
  g <- grid_open(path)
  m <- to_mas(g, c(11.3, 12.1), c(51.2, 52))
  m
  to_gps(g, m)
  contains(g, cbind(c(11.3, 20), 51.2))
  close(g)
}
}
