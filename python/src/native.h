/* The parts of dravin._native, the package's one compiled module.  Every
 * call it makes into the grid and import libraries, and every record and
 * constant it reads, comes from their public headers, so the compiler
 * checks each layout the package depends on. */
#ifndef DRAVIN_PYTHON_NATIVE_H
#define DRAVIN_PYTHON_NATIVE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Each part adds its functions, types and constants to the module: 0, or
 * -1 with an exception set. */
int dravin_add_grid_calls(PyObject *module);
int dravin_add_fast_convert(PyObject *module);
int dravin_add_import_calls(PyObject *module);

/* An O& converter: a Python int as an address (None as null). */
int dravin_address(PyObject *o, void *address);

/* A status or code from a Python int (a number beyond int as INT_MIN,
 * which is in no list); 0 with an exception set where it is no int. */
int dravin_status_of(PyObject *o, int *status);

/* A NUL-terminated text of at most size bytes as str (bad UTF-8
 * replaced). */
PyObject *dravin_text(const char *text, size_t size);

/* Constants into the module, each under its name; 0 or -1. */
typedef struct {
    const char *name;
    long value;
} DravinConstant;
int dravin_add_constants(PyObject *module, const DravinConstant *constants, size_t count);

#endif
