/* The .Call entry points, registered: R finds them by these names only. */
#include <R_ext/Rdynload.h>

#include "dravin_r.h"

/* Lists each routine with its argument count, which R checks on a .Call; the NULL row ends the
   table. R runs R_init_dravin() when it loads the library. */
static const R_CallMethodDef calls[] = {
    {"dravin_r_open", (DL_FUNC)&dravin_r_open, 1},
    {"dravin_r_close", (DL_FUNC)&dravin_r_close, 1},
    {"dravin_r_is_open", (DL_FUNC)&dravin_r_is_open, 1},
    {"dravin_r_status_text", (DL_FUNC)&dravin_r_status_text, 1},
    {"dravin_r_not_converged_text", (DL_FUNC)&dravin_r_not_converged_text, 0},
    {"dravin_r_info", (DL_FUNC)&dravin_r_info, 1},
    {"dravin_r_convert", (DL_FUNC)&dravin_r_convert, 5},
    {"dravin_r_contains", (DL_FUNC)&dravin_r_contains, 4},
    {"dravin_r_convert_tree", (DL_FUNC)&dravin_r_convert_tree, 4},
    {NULL, NULL, 0}};

void R_init_dravin(DllInfo *dll)
{
    R_registerRoutines(dll, NULL, calls, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    /* Makes R code call through the registered symbol objects, not through names given as strings. */
    R_forceSymbols(dll, TRUE);
}
