/* The importer's calls for dravin.importer: a source file or a source's
 * bytes into a grid, with the options the caller gave set over
 * dravin_import_default_options() and the others left to it, and the
 * report as a dict of DravinImportReport's fields.  The interpreter's lock
 * is let go for the length of an import. */
#include "native.h"

#include <limits.h>
#include <string.h>

#include "dravin_import.h"

/* An enum rather than a variable, so that it can size the message arrays. outcome() reads up to
   this many bytes, so each buffer given to it must be at least this long. */
enum { kMessageBytes = 1024 };

/* ---- options ---- */

/* The fields of DravinImportOptions a caller may give: whole numbers with
their C type's range, and reals. */
#define OPTION_FIELDS(WHOLE, REAL)                                                                         \
    WHOLE(subdivisions, INT_MIN, INT_MAX) WHOLE(margin_cells, INT_MIN, INT_MAX) WHOLE(fill, INT_MIN, INT_MAX) \
        WHOLE(gps, INT_MIN, INT_MAX) WHOLE(max_records, LLONG_MIN, LLONG_MAX) REAL(max_error_metres)        \
            WHOLE(gps_epsg, INT_MIN, INT_MAX) WHOLE(mas_epsg, INT_MIN, INT_MAX)

/* Turns value into a whole number from lo to hi, both included; 0, or -1 with an exception set. On
   failure *out may already have been written, so callers must not use it then. */
static int wholeNumber(PyObject *value, const char *name, long long lo, long long hi, long long *out)
{
    /* Takes ints and objects that define __index__, and raises TypeError for a float such as 4.0
       instead of rounding it. */
    PyObject *index = PyNumber_Index(value);
    if (index == NULL)
        return -1;
    int overflow = 0;
    *out = PyLong_AsLongLongAndOverflow(index, &overflow);
    /* Released before the checks so that each way out below is covered. */
    Py_DECREF(index);
    if (*out == -1 && PyErr_Occurred())
        return -1;
    /* Two kinds of excess meet here. For gps_epsg, 2147483648 fits a long long but is above
       INT_MAX; 2**63 does not fit, so *out is -1 with overflow 1 and no exception, which is why
       the test above lets it pass. */
    if (overflow != 0 || *out < lo || *out > hi) {
        PyErr_Format(PyExc_ValueError, "%s is out of range", name);
        return -1;
    }
    return 0;
}

/* Within the range checked, so the value fits the field. */
#define SET_WHOLE(field, lo, hi)                                                                           \
    else if (strcmp(key, #field) == 0)                                                                     \
    {                                                                                                      \
        long long v;                                                                                       \
        if (wholeNumber(value, #field, lo, hi, &v) < 0)                                                    \
            return -1;                                                                                     \
        options->field = v;                                                                                \
    }
/* The -1.0 test needs PyErr_Occurred() as well, because -1.0 is also a value a caller may give. No
   range is checked: NaN and infinities reach the library as they are. */
#define SET_REAL(field)                                                                                    \
    else if (strcmp(key, #field) == 0)                                                                     \
    {                                                                                                      \
        const double v = PyFloat_AsDouble(value);                                                          \
        if (v == -1.0 && PyErr_Occurred())                                                                 \
            return -1;                                                                                     \
        options->field = v;                                                                                \
    }

/* The library's defaults with each keyword that is not None set over them;
 * 0, or -1 with an exception set. */
static int importOptions(PyObject *keywords, DravinImportOptions *options)
{
    /* Has to come first: the loop writes only the fields that were given, and the rest keep what
       is set here. */
    dravin_import_default_options(options);
    /* The interpreter passes NULL, not an empty dict, when a call has no keywords. */
    if (keywords == NULL)
        return 0;
    PyObject *name, *value;
    Py_ssize_t at = 0;
    /* The position must start at 0 and is moved on only by PyDict_Next. The name and value are
       borrowed, so neither is released here. */
    while (PyDict_Next(keywords, &at, &name, &value)) {
        /* The UTF-8 text belongs to the name object and must not be freed. */
        const char *key = PyUnicode_AsUTF8(name);
        if (key == NULL)
            return -1;
        /* None is skipped before the name is compared, so it raises nothing even for a name that
           is not an option. */
        if (value == Py_None)
            continue;
        /* An empty first branch, there so that every expansion of OPTION_FIELDS can begin with
           else if. */
        if (0) {
        }
        /* Grows into one strcmp branch per option. The else after it closes the chain, so a
           misspelt keyword raises TypeError instead of being ignored. */
        OPTION_FIELDS(SET_WHOLE, SET_REAL)
        else {
            PyErr_Format(PyExc_TypeError, "no import option %s", key);
            return -1;
        }
    }
    return 0;
}

/* ---- the report ---- */

#define REPORT_FIELDS(INT, LONG, REAL, TEXT)                                                               \
    TEXT(format) TEXT(source_system) TEXT(target_system) LONG(source_bytes) LONG(source_nodes)             \
        INT(subgrids) REAL(west) REAL(south) REAL(east) REAL(north) INT(subdivisions)                       \
            INT(natural_subdivisions) INT(exact_lattice) INT(x_min) INT(x_max) INT(y_min) INT(y_max)        \
                INT(margin_cells) LONG(record_count) LONG(grid_bytes) REAL(max_error_degrees)              \
                    REAL(max_error_metres) REAL(worst_x) REAL(worst_y) LONG(points_compared)                \
                        LONG(points_outside) INT(hold_cells) INT(set_members) INT(source_epsg)      \
                            INT(target_epsg)

/* Once ok is 0 the remaining fields do nothing, so no further object is made while an exception is
   pending. PyDict_SetItemString takes its own reference, hence the release of v in both outcomes;
   v is NULL if the conversion failed. */
#define PUT(field, made)                                                                                   \
    if (ok) {                                                                                              \
        PyObject *v = made;                                                                                \
        ok = v != NULL && PyDict_SetItemString(d, #field, v) == 0;                                         \
        Py_XDECREF(v);                                                                                     \
    }
#define PUT_INT(field) PUT(field, PyLong_FromLong(r->field))
#define PUT_LONG(field) PUT(field, PyLong_FromLongLong(r->field))
#define PUT_REAL(field) PUT(field, PyFloat_FromDouble(r->field))
/* Needs the member to be a char array, since sizeof supplies the limit of the read. */
#define PUT_TEXT(field) PUT(field, dravin_text(r->field, sizeof r->field))

/* Returns a new dict keyed by the C field names, or NULL with an exception set, never a partly
   filled one. */
static PyObject *reportDict(const DravinImportReport *r)
{
    PyObject *d = PyDict_New();
    /* If the dict could not be made, ok starts at 0 and every field below is skipped, leaving a
       single exit for all failures. */
    int ok = d != NULL;
    REPORT_FIELDS(PUT_INT, PUT_LONG, PUT_REAL, PUT_TEXT)
    if (!ok) {
        Py_XDECREF(d);
        return NULL;
    }
    return d;
}

/* (status, message, report, grid bytes or None) */
static PyObject *outcome(int status, const char *message, const DravinImportReport *report, PyObject *grid)
{
    /* Each N gives its reference away, so the caller must own the one it passes as grid and must
       not release it afterwards. A NULL from the text or the report makes the whole result NULL
       with that exception kept. */
    return Py_BuildValue("(iNNN)", status, dravin_text(message, kMessageBytes), reportDict(report), grid);
}

/* ---- the calls ---- */

/* import_file(source, out, **options): an import from the file source
 * (bytes) into the grid file out (bytes). */
static PyObject *importFile(PyObject *module, PyObject *args, PyObject *keywords)
{
    (void)module;
    const char *source, *out;
    /* Both names are bytes without NULs; a str is refused. The pointers belong to objects in args,
       which outlive the import, so they may be used without the lock. */
    if (!PyArg_ParseTuple(args, "yy:import_file", &source, &out))
        return NULL;
    DravinImportOptions options;
    if (importOptions(keywords, &options) < 0)
        return NULL;
    /* Zeroed because the dict is built for every status: fields the library leaves alone then read
       as 0 or as empty text. */
    DravinImportReport report = {0};
    char message[kMessageBytes];
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = dravin_import_file(source, out, &options, &report, message, sizeof message);
    Py_END_ALLOW_THREADS
    Py_INCREF(Py_None);
    /* None takes the place of the grid's bytes, as the grid went to the file; outcome() uses up
       the reference just added. */
    return outcome(status, message, &report, Py_None);
}

/* import_memory(data, **options): an import from a source's bytes; the
 * grid's bytes come back. */
static PyObject *importMemory(PyObject *module, PyObject *args, PyObject *keywords)
{
    (void)module;
    Py_buffer data;
    /* The y* code locks the caller's buffer, so a bytearray cannot be resized during the import.
       It has to be released on each path out, including the one for bad options. */
    if (!PyArg_ParseTuple(args, "y*:import_memory", &data))
        return NULL;
    DravinImportOptions options;
    if (importOptions(keywords, &options) < 0) {
        PyBuffer_Release(&data);
        return NULL;
    }
    DravinImportReport report = {0};
    char message[kMessageBytes];
    void *grid = NULL;
    size_t size = 0;
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = dravin_import_memory(data.buf, (size_t)data.len, &options, &grid, &size, &report, message,
                                  sizeof message);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    /* A borrowed None for now; the branch for a failed import adds the reference that outcome()
       will take. */
    PyObject *bytes = Py_None;
    if (status == DRAVIN_IMPORT_OK) {
        /* The size is tested before the cast because a larger one would turn negative.
           PyErr_NoMemory() returns NULL, so both failures end in the same test below. */
        bytes = size <= PY_SSIZE_T_MAX ? PyBytes_FromStringAndSize(grid, (Py_ssize_t)size) : PyErr_NoMemory();
        /* The bytes object holds its own copy, so the library's memory can go at once. Freeing it
           before the NULL test means a failed copy does not leak it. */
        dravin_import_free(grid);
        if (bytes == NULL)
            return NULL;
    } else {
        Py_INCREF(Py_None);
    }
    return outcome(status, message, &report, bytes);
}

/* import_status(code): dravin_import_status(), the one list's status of an
 * import code. */
static PyObject *importStatus(PyObject *module, PyObject *arg)
{
    (void)module;
    int code;
    /* As with status_text, a number beyond int is looked up as INT_MIN. */
    return dravin_status_of(arg, &code) ? PyLong_FromLong(dravin_import_status(code)) : NULL;
}

/* The flags decide how the interpreter calls each function: with METH_KEYWORDS it passes three
   arguments, so those entries are cast to the table's two-argument type, through a neutral
   function type that avoids a cast warning. */
static PyMethodDef methods[] = {
    {"import_file", (PyCFunction)(void (*)(void))importFile, METH_VARARGS | METH_KEYWORDS,
     "import_file(source, out, **options): (status, message, report, None)."},
    {"import_memory", (PyCFunction)(void (*)(void))importMemory, METH_VARARGS | METH_KEYWORDS,
     "import_memory(data, **options): (status, message, report, grid bytes or None)."},
    {"import_status", importStatus, METH_O, "import_status(code): dravin_import_status()."},
    {NULL, NULL, 0, NULL},
};

int dravin_add_import_calls(PyObject *module)
{
    if (PyModule_AddFunctions(module, methods) < 0)
        return -1;
    static const DravinConstant constants[] = {
        {"IMPORT_FILL_TAPER", DRAVIN_IMPORT_FILL_TAPER},
        {"IMPORT_FILL_EDGE", DRAVIN_IMPORT_FILL_EDGE},
        {"IMPORT_FILL_ZERO", DRAVIN_IMPORT_FILL_ZERO},
        {"IMPORT_GPS_SOURCE", DRAVIN_IMPORT_GPS_SOURCE},
        {"IMPORT_GPS_TARGET", DRAVIN_IMPORT_GPS_TARGET},
    };
    /* Its result is this part's own: 0, or -1 with the exception left set for PyInit__native(). */
    return dravin_add_constants(module, constants, sizeof constants / sizeof constants[0]);
}
