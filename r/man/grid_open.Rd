\name{grid_open}
\alias{grid_open}
\alias{close.dravin_grid}
\alias{is_open}
\alias{print.dravin_grid}
\title{Open and close a grid}
\description{
\code{grid_open} reads a grid file whole, with the grid library's checks,
and gives a grid: an external pointer, freed by \code{close} or, once no
longer referenced, by R's garbage collector.  Copies of a grid object are
the same grid: closing one closes all.
}
\usage{
grid_open(path)
\method{close}{dravin_grid}(con, ...)
is_open(grid)
\method{print}{dravin_grid}(x, ...)
}
\arguments{
\item{path}{the grid file's name (\code{~} expanded).}
\item{con, grid, x}{a grid from \code{grid_open}.}
\item{...}{not used.}
}
\value{
\code{grid_open}: a grid, of class \code{dravin_grid}.  \code{close}:
\code{NULL}, invisibly; closing a closed grid does nothing.
\code{is_open}: \code{TRUE} or \code{FALSE}.
}
\section{Errors}{
A file the library refuses raises a condition of class
\code{dravin_grid_error} whose message is the path, the library's text and
its code, e.g. \code{"g.grid: file ends inside the header (code 4)"}; its
fields \code{code}, \code{text} and \code{path} hold them.  Any call on a
closed grid raises a condition of class \code{dravin_closed_error}.
}
\examples{
path <- file.path(Sys.getenv("DRAVIN_SOURCE", "."), "data", "demo.grid")
if (file.exists(path)) {
  g <- grid_open(path)
  print(g)
  close(g)
  is_open(g)
}
}
