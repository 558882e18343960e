/* The package's C side: the .Call entry points over the grid API. */
#ifndef DRAVIN_R_H
#define DRAVIN_R_H

#include <R.h>
#include <Rinternals.h>

#include "dravin_grid.h"

/* The open grid of an external pointer made by dravin_r_open(); an R
 * error for anything else and for a closed grid. */
const DravinGrid *dravin_r_grid(SEXP ptr);

SEXP dravin_r_open(SEXP path);
SEXP dravin_r_close(SEXP ptr);
SEXP dravin_r_is_open(SEXP ptr);
SEXP dravin_r_status_text(SEXP code);
SEXP dravin_r_not_converged_text(void);
SEXP dravin_r_info(SEXP ptr);
SEXP dravin_r_convert(SEXP ptr, SEXP direction, SEXP x, SEXP y, SEXP threads);
SEXP dravin_r_contains(SEXP ptr, SEXP x, SEXP y, SEXP threads);
SEXP dravin_r_convert_tree(SEXP ptr, SEXP direction, SEXP tree, SEXP threads);

#endif
