/* The grid library's calls for dravin.grid: open, what a grid holds, the
 * arrays' conversions, the defined area's test, the exports, and the
 * constants of dravin_grid.h.  Arrays come as addresses with byte strides,
 * checked by dravin._arrays; the interpreter's lock is let go for every
 * call that may take long. */
#include "native.h"

#include <limits.h>

#include "dravin_grid.h"

/* ---- what a grid holds, as named tuples ---- */

/* The fields of DravinGridInfo and DravinGridArea, each with the kind of
 * Python value it becomes. */
#define INFO_FIELDS(INT, LONG, REAL, TEXT)                                                                 \
    INT(subdivisions) LONG(record_count) INT(x_min) INT(x_max) INT(y_min) INT(y_max) REAL(x_first)         \
        REAL(x_last) REAL(y_first) REAL(y_last)
/* The order here is the order of the tuple's items, since the names, the count and the setters
   below all expand from this one list. Adding or moving a field changes the three together, but
   its kind must still suit the C member's type. */
#define AREA_FIELDS(INT, LONG, REAL, TEXT)                                                                 \
    REAL(west) REAL(south) REAL(east) REAL(north) REAL(tolerance) INT(from_source) INT(wraps_longitude)    \
        INT(gps_is_source_target) TEXT(gps_system) TEXT(mas_system) INT(gps_epsg) INT(mas_epsg)

/* The trailing comma is needed because the expansions stand side by side in an array initialiser.
   The NULL leaves the field without a doc string. */
#define FIELD_NAME(name) {#name, NULL},
/* Expanded after a literal 0, INFO_FIELDS becomes 0 +1 +1 and so on up to 10, a constant that a
   static initialiser accepts. */
#define FIELD_COUNT(name) +1
/* The setters use names from the function that expands them: o is the new tuple, i the next index
   and v the C record. PyStructSequence_SetItem takes over the new reference, and a conversion that
   failed is stored as NULL for completed() to find. */
#define SET_INT(name) PyStructSequence_SetItem(o, i++, PyLong_FromLong(v->name));
#define SET_LONG(name) PyStructSequence_SetItem(o, i++, PyLong_FromLongLong(v->name));
#define SET_REAL(name) PyStructSequence_SetItem(o, i++, PyFloat_FromDouble(v->name));
/* The size is right only while the member is a char array; for a pointer, sizeof would give the
   pointer's own size. */
#define SET_TEXT(name) PyStructSequence_SetItem(o, i++, dravin_text(v->name, sizeof v->name));

/* The closing pair of NULLs ends the list: PyStructSequence_NewType counts fields up to the first
   null name. */
static PyStructSequence_Field infoFields[] = {
    INFO_FIELDS(FIELD_NAME, FIELD_NAME, FIELD_NAME, FIELD_NAME){NULL, NULL}};
static PyStructSequence_Field areaFields[] = {
    AREA_FIELDS(FIELD_NAME, FIELD_NAME, FIELD_NAME, FIELD_NAME){NULL, NULL}};
/* Counting every field here makes them all visible items of the tuple, so completed() can reach
   each of them by the tuple's length. */
static PyStructSequence_Desc infoDesc = {"dravin._native.GridInfo", "DravinGridInfo's fields.", infoFields,
                                         0 INFO_FIELDS(FIELD_COUNT, FIELD_COUNT, FIELD_COUNT, FIELD_COUNT)};
static PyStructSequence_Desc areaDesc = {"dravin._native.GridArea", "DravinGridArea's fields.", areaFields,
                                         0 AREA_FIELDS(FIELD_COUNT, FIELD_COUNT, FIELD_COUNT, FIELD_COUNT)};
/* Null until dravin_add_grid_calls() makes the types, which has to happen before infoTuple() or
   areaTuple() runs. The pointers own a reference each, apart from the module's. */
static PyTypeObject *infoType, *areaType;

/* A new tuple of type t, or NULL when a field failed to convert. */
static PyObject *completed(PyObject *o)
{
    /* A struct sequence is a tuple underneath, so the tuple's size macro applies. Checking once
       here spares the setters a test after each field. */
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(o); ++i)
        if (PyStructSequence_GetItem(o, i) == NULL) {
            /* Dropping the tuple also drops the fields that did convert; the failed one's
               exception stays set for the caller. */
            Py_DECREF(o);
            return NULL;
        }
    return o;
}

static PyObject *infoTuple(const DravinGridInfo *v)
{
    /* The items start out NULL, so a field that no setter reached would be caught by completed()
       too. */
    PyObject *o = PyStructSequence_New(infoType);
    Py_ssize_t i = 0;
    if (o == NULL)
        return NULL;
    /* One statement per field, each moving i on by one, in the order that infoFields was built in. */
    INFO_FIELDS(SET_INT, SET_LONG, SET_REAL, SET_TEXT)
    return completed(o);
}

static PyObject *areaTuple(const DravinGridArea *v)
{
    PyObject *o = PyStructSequence_New(areaType);
    Py_ssize_t i = 0;
    if (o == NULL)
        return NULL;
    /* Expands to twelve setters; gps_system and mas_system go through dravin_text(), so bytes that
       are not UTF-8 are replaced rather than raising. */
    AREA_FIELDS(SET_INT, SET_LONG, SET_REAL, SET_TEXT)
    return completed(o);
}

/* ---- the calls ---- */

static PyObject *statusText(PyObject *module, PyObject *arg)
{
    (void)module;
    int status;
    /* Any int gets an answer: a number that does not fit a C int reaches the library as INT_MIN.
       NULL comes back only with the converter's exception set. */
    return dravin_status_of(arg, &status) ? PyUnicode_FromString(dravin_status_text(status)) : NULL;
}

static PyObject *statusFlags(PyObject *module, PyObject *arg)
{
    (void)module;
    int status;
    return dravin_status_of(arg, &status) ? PyLong_FromUnsignedLong(dravin_status_flags(status)) : NULL;
}

/* open_memory(data): (handle, failure); handle 0 when the bytes are not a
 * grid. */
static PyObject *openMemory(PyObject *module, PyObject *arg)
{
    (void)module;
    Py_buffer data;
    /* The buffer is held until after the call, which keeps the bytes in place while other threads
       run. PyBUF_SIMPLE asks for plain contiguous bytes and refuses an object that cannot give
       them. */
    if (PyObject_GetBuffer(arg, &data, PyBUF_SIMPLE) != 0)
        return NULL;
    int failure = 0;
    DravinGrid *grid;
    /* No Python object may be touched between these two macros; the call works only on the raw
       pointer and on C locals. */
    Py_BEGIN_ALLOW_THREADS
    grid = dravin_grid_open_memory(data.buf, (size_t)data.len, &failure);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    /* A null grid becomes the int 0, so Python can test the handle directly. The N code hands the
       new int over to the tuple, where O would leave an extra reference behind. */
    return Py_BuildValue("(Ni)", PyLong_FromVoidPtr(grid), failure);
}

static PyObject *closeGrid(PyObject *module, PyObject *arg)
{
    (void)module;
    void *grid;
    /* Unlike the calls that go through openGrid(), this one lets None or 0 through, and
       dravin_grid_close() then receives a null pointer. */
    if (!dravin_address(arg, &grid))
        return NULL;
    /* The handle is a bare number, so nothing marks it as closed on the Python side. The caller
       must not use it again, nor close it while another thread is inside a call on it. */
    dravin_grid_close(grid);
    Py_RETURN_NONE;
}

/* Has the shape of an O& converter (1 for success, 0 with an exception set), so it serves both
   PyArg_ParseTuple and direct calls. It adds to dravin_address() the refusal of null, whether
   given as None or as 0; whether another number is a live grid cannot be checked here. */
static int openGrid(PyObject *o, void *address)
{
    if (!dravin_address(o, address))
        return 0;
    if (*(void **)address == NULL) {
        PyErr_SetString(PyExc_ValueError, "a null grid");
        return 0;
    }
    return 1;
}

/* info(handle): the grid's DravinGridInfo. */
static PyObject *info(PyObject *module, PyObject *arg)
{
    (void)module;
    const DravinGrid *grid;
    if (!openGrid(arg, &grid))
        return NULL;
    DravinGridInfo v;
    /* The record is filled on the stack and copied into Python objects at once, so the tuple stays
       valid after the grid is closed. */
    dravin_grid_info(grid, &v);
    return infoTuple(&v);
}

/* area(handle): (dravin_grid_area's answer, its DravinGridArea). */
static PyObject *area(PyObject *module, PyObject *arg)
{
    (void)module;
    const DravinGrid *grid;
    if (!openGrid(arg, &grid))
        return NULL;
    DravinGridArea v;
    const int result = dravin_grid_area(grid, &v, sizeof v);
    /* The answer is passed on as it is, and the tuple is built whatever it was; the caller must
       read the answer first. If areaTuple() fails, Py_BuildValue sees the NULL and returns NULL
       with that exception. */
    return Py_BuildValue("(iN)", result, areaTuple(&v));
}

/* source_format(data): dravin_source_format()'s name, or None. */
static PyObject *sourceFormat(PyObject *module, PyObject *arg)
{
    (void)module;
    Py_buffer data;
    if (PyObject_GetBuffer(arg, &data, PyBUF_SIMPLE) != 0)
        return NULL;
    /* The interpreter's lock is kept here, unlike in openMemory(). */
    const char *format = dravin_source_format(data.buf, (size_t)data.len);
    PyBuffer_Release(&data);
    if (format == NULL)
        Py_RETURN_NONE;
    return PyUnicode_FromString(format);
}

/* system_side(handle, text): dravin_grid_system_side()'s answer. */
static PyObject *systemSide(PyObject *module, PyObject *args)
{
    (void)module;
    const DravinGrid *grid;
    const char *text;
    /* The s code refuses None and a str holding a NUL. The text it gives belongs to the str, which
       args keeps alive during the call. */
    if (!PyArg_ParseTuple(args, "O&s:system_side", openGrid, &grid, &text))
        return NULL;
    return PyLong_FromLong(dravin_grid_system_side(grid, text));
}

/* convert(handle, direction, flags, n, x, x_stride, y, y_stride, out_x,
 * out_x_stride, out_y, out_y_stride, status, status_stride, threads):
 * dravin_grid_convert's code. */
static PyObject *convertArrays(PyObject *module, PyObject *args)
{
    (void)module;
    const DravinGrid *grid;
    int direction, threads;
    unsigned flags;
    /* Strides are signed byte counts, so a reversed view of doubles is passed as -8 and a single
       value repeated for every point as 0. */
    Py_ssize_t n, xs, ys, oxs, oys, ss;
    const double *x, *y;
    double *ox, *oy;
    signed char *status;
    if (!PyArg_ParseTuple(args, "O&iInO&nO&nO&nO&nO&ni:convert", openGrid, &grid, &direction, &flags, &n,
                          dravin_address, &x, &xs, dravin_address, &y, &ys, dravin_address, &ox, &oxs,
                          dravin_address, &oy, &oys, dravin_address, &status, &ss, &threads))
        return NULL;
    /* Must come before the cast to size_t, which would turn -1 into the largest possible count. */
    if (n < 0)
        return PyErr_Format(PyExc_ValueError, "a negative count of points");
    int code;
    /* Only addresses came in, so nothing here keeps the arrays alive; the caller must hold them,
       and leave them unresized, until the call returns. */
    Py_BEGIN_ALLOW_THREADS
    code = dravin_grid_convert(grid, direction, flags, (size_t)n, x, xs, y, ys, ox, oxs, oy, oys, status, ss,
                               threads);
    Py_END_ALLOW_THREADS
    return PyLong_FromLong(code);
}

/* contains(handle, n, x, x_stride, y, y_stride, inside, inside_stride,
 * threads): dravin_grid_contains's code. */
static PyObject *contains(PyObject *module, PyObject *args)
{
    (void)module;
    const DravinGrid *grid;
    int threads;
    Py_ssize_t n, xs, ys, is;
    const double *x, *y;
    unsigned char *inside;
    /* The same pattern as in convertArrays(), with one output array of bytes in place of the
       coordinates and status. */
    if (!PyArg_ParseTuple(args, "O&nO&nO&nO&ni:contains", openGrid, &grid, &n, dravin_address, &x, &xs,
                          dravin_address, &y, &ys, dravin_address, &inside, &is, &threads))
        return NULL;
    if (n < 0)
        return PyErr_Format(PyExc_ValueError, "a negative count of points");
    int code;
    Py_BEGIN_ALLOW_THREADS
    code = dravin_grid_contains(grid, (size_t)n, x, xs, y, ys, inside, is, threads);
    Py_END_ALLOW_THREADS
    return PyLong_FromLong(code);
}

/* export(handle, format, path, name): (code, message); name None for the
 * library's own. */
static PyObject *exportGrid(PyObject *module, PyObject *args)
{
    (void)module;
    const DravinGrid *grid;
    int format;
    const char *path, *name;
    /* The path is a bytes object without NULs, already encoded by the caller, while name is a str
       or None, which arrives as NULL. */
    if (!PyArg_ParseTuple(args, "O&iyz:export", openGrid, &grid, &format, &path, &name))
        return NULL;
    char message[512];
    int code;
    Py_BEGIN_ALLOW_THREADS
    code = dravin_grid_export(grid, format, path, name, message, sizeof message);
    /* The message is decoded only after the lock is held again, because dravin_text() creates a
       Python object. */
    Py_END_ALLOW_THREADS
    return Py_BuildValue("(iN)", code, dravin_text(message, sizeof message));
}

static PyMethodDef methods[] = {
    {"status_text", statusText, METH_O, "status_text(status): dravin_status_text()."},
    {"status_flags", statusFlags, METH_O, "status_flags(status): dravin_status_flags()."},
    {"open_memory", openMemory, METH_O, "open_memory(data): (handle, failure), handle 0 on failure."},
    {"close", closeGrid, METH_O, "close(handle): dravin_grid_close()."},
    {"info", info, METH_O, "info(handle): the grid's GridInfo."},
    {"area", area, METH_O, "area(handle): (dravin_grid_area()'s answer, the GridArea)."},
    {"source_format", sourceFormat, METH_O, "source_format(data): dravin_source_format(), or None."},
    {"system_side", systemSide, METH_VARARGS, "system_side(handle, text): dravin_grid_system_side()."},
    {"convert", convertArrays, METH_VARARGS, "convert(handle, direction, flags, n, arrays..., threads)."},
    {"contains", contains, METH_VARARGS, "contains(handle, n, arrays..., threads)."},
    {"export", exportGrid, METH_VARARGS, "export(handle, format, path, name): (code, message)."},
    {NULL, NULL, 0, NULL},
};

int dravin_add_grid_calls(PyObject *module)
{
    /* A failure at any step returns at once without undoing the earlier ones; PyInit__native()
       then drops the whole module. */
    if (PyModule_AddFunctions(module, methods) < 0)
        return -1;
    infoType = PyStructSequence_NewType(&infoDesc);
    areaType = PyStructSequence_NewType(&areaDesc);
    if (infoType == NULL || areaType == NULL)
        return -1;
    /* PyModule_AddObject takes over a reference only when it succeeds. This extra one is for the
       module, leaving the static pointer with its own, and it must be given back by hand on
       failure. */
    Py_INCREF(infoType);
    if (PyModule_AddObject(module, "GridInfo", (PyObject *)infoType) < 0) {
        Py_DECREF(infoType);
        return -1;
    }
    Py_INCREF(areaType);
    if (PyModule_AddObject(module, "GridArea", (PyObject *)areaType) < 0) {
        Py_DECREF(areaType);
        return -1;
    }
    static const DravinConstant constants[] = {
        {"OK", DRAVIN_OK},
        {"BAD_ARGUMENT", DRAVIN_BAD_ARGUMENT},
        {"LOAD_NO_FILE_NAME", DRAVIN_LOAD_NO_FILE_NAME},
        {"LOAD_CANNOT_OPEN", DRAVIN_LOAD_CANNOT_OPEN},
        {"LOAD_NOT_REGULAR_FILE", DRAVIN_LOAD_NOT_REGULAR_FILE},
        {"LOAD_OUT_OF_MEMORY", DRAVIN_LOAD_OUT_OF_MEMORY},
        {"LOAD_READ_ERROR", DRAVIN_LOAD_READ_ERROR},
        {"SIDE_NEITHER", DRAVIN_SIDE_NEITHER},
        {"SIDE_GPS", DRAVIN_SIDE_GPS},
        {"SIDE_MAS", DRAVIN_SIDE_MAS},
        {"TO_MAS", DRAVIN_TO_MAS},
        {"TO_GPS", DRAVIN_TO_GPS},
        {"TO_GPS_EXACT", DRAVIN_TO_GPS_EXACT},
        {"OUTSIDE_NAN", DRAVIN_OUTSIDE_NAN},
        {"POINT_CONVERTED", DRAVIN_POINT_CONVERTED},
        {"POINT_OUTSIDE", DRAVIN_POINT_OUTSIDE},
        {"POINT_NOT_CONVERGED", DRAVIN_POINT_NOT_CONVERGED},
        {"EXPORT_NTV2", DRAVIN_EXPORT_NTV2},
        {"EXPORT_GEOTIFF", DRAVIN_EXPORT_GEOTIFF},
        {"STATUS_ARGUMENT", DRAVIN_STATUS_ARGUMENT},
        {"STATUS_REFUSED", DRAVIN_STATUS_REFUSED},
        {"STATUS_IO", DRAVIN_STATUS_IO},
        {"STATUS_OUT_OF_MEMORY", DRAVIN_STATUS_OUT_OF_MEMORY},
        /* The largest thread count: the calls take an int. */
        {"MAX_THREADS", INT_MAX},
    };
    /* The count comes from the array itself, so a constant added above needs no other change. */
    return dravin_add_constants(module, constants, sizeof constants / sizeof constants[0]);
}
