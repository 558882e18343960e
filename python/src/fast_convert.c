/* The conversions to Mas and to GPS for the inputs most calls give, with
 * as little Python in between as can be: two numbers, or two float64
 * arrays of one shape that numpy walks with one stride each.  Any other
 * input, and a closed grid, is answered NotImplemented, and dravin.grid
 * takes the general path (dravin._arrays, then grid_calls.c's convert),
 * which checks and reports everything.
 *
 * The interpreter's lock is let go for the length of the conversion of an
 * array of kReleaseAt points or more; a smaller call is over sooner than the
 * lock would change hands.  Large outputs are allocated from blocks kept
 * after their arrays died, so that a fresh output does not pay the kernel's
 * page faults again on every call. */
#include "native.h"

#include <limits.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "dravin_grid.h"

enum { kReleaseAt = 2048 };
/* Outputs of this size and more come from kept blocks (smaller ones from
 * numpy, whose allocations that small are reused anyway); at most kSpares
 * blocks are kept. */
enum { kBlockBytes = 1 << 20, kSpares = 4 };

static PyObject *numpyEmpty, *numpyFrombuffer, *float64;
static PyObject *handleName, *acquireName, *releaseName, *reshapeName;

/* ---- kept blocks ---- */

typedef struct {
    void *data;
    size_t bytes;
} Spare;

static Spare spares[kSpares];
static int spareCount;

typedef struct {
    PyObject_HEAD
    void *data;
    size_t bytes;
} Block;

static void *takeMemory(size_t bytes, size_t *got)
{
    /* A kept block at least this large but not twice as large. */
    for (int i = 0; i < spareCount; ++i)
        if (spares[i].bytes >= bytes && spares[i].bytes / 2 <= bytes) {
            void *data = spares[i].data;
            *got = spares[i].bytes;
            spares[i] = spares[--spareCount];
            return data;
        }
    *got = bytes;
    return malloc(bytes);
}

static void keepMemory(void *data, size_t bytes)
{
    if (spareCount < kSpares) {
        spares[spareCount].data = data;
        spares[spareCount].bytes = bytes;
        ++spareCount;
        return;
    }
    /* Full: the smallest block goes. */
    int smallest = 0;
    for (int i = 1; i < kSpares; ++i)
        if (spares[i].bytes < spares[smallest].bytes)
            smallest = i;
    if (spares[smallest].bytes < bytes) {
        free(spares[smallest].data);
        spares[smallest].data = data;
        spares[smallest].bytes = bytes;
    } else {
        free(data);
    }
}

static void blockDealloc(PyObject *self)
{
    Block *b = (Block *)self;
    if (b->data != NULL)
        keepMemory(b->data, b->bytes);
    Py_TYPE(self)->tp_free(self);
}

static int blockGetBuffer(PyObject *self, Py_buffer *view, int flags)
{
    Block *b = (Block *)self;
    return PyBuffer_FillInfo(view, self, b->data, (Py_ssize_t)b->bytes, 0, flags);
}

static PyBufferProcs blockBuffer = {blockGetBuffer, NULL};

static PyTypeObject BlockType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "dravin._native.Block",
    .tp_basicsize = sizeof(Block),
    .tp_dealloc = blockDealloc,
    .tp_as_buffer = &blockBuffer,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = "Memory under an output array, kept for the next one when it dies.",
};

/* A new float64 array of n points in the given shape (n itself for one
 * dimension, else a tuple), or NULL with an exception set. */
static PyObject *newArray(Py_ssize_t n, PyObject *shape, int ndim)
{
    const size_t bytes = (size_t)n * sizeof(double);
    if (bytes < kBlockBytes)
        return PyObject_Vectorcall(numpyEmpty, &shape, 1, NULL);
    Block *b = PyObject_New(Block, &BlockType);
    if (b == NULL)
        return NULL;
    b->data = takeMemory(bytes, &b->bytes);
    if (b->data == NULL) {
        Py_DECREF(b);
        return PyErr_NoMemory();
    }
    PyObject *count = PyLong_FromSsize_t(n);
    PyObject *flat = count == NULL ? NULL
                                   : PyObject_CallFunctionObjArgs(numpyFrombuffer, (PyObject *)b, float64, count, NULL);
    Py_XDECREF(count);
    Py_DECREF(b);
    if (flat == NULL || ndim == 1)
        return flat;
    PyObject *shaped = PyObject_CallMethodOneArg(flat, reshapeName, shape);
    Py_DECREF(flat);
    return shaped;
}

/* ---- inputs ---- */

/* A Python float (numpy's float64 among them) or an int within int64, as
 * numpy would turn it into float64. */
static int numberOf(PyObject *o, double *v)
{
    if (PyFloat_Check(o)) {
        *v = PyFloat_AS_DOUBLE(o);
        return 1;
    }
    if (PyLong_CheckExact(o)) {
        int overflow = 0;
        const long long i = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow != 0 || (i == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            return 0;
        }
        *v = (double)i;
        return 1;
    }
    return 0;
}

/* The one byte stride that walks a float64 buffer in C order, as
 * dravin._arrays.flat_stride finds it (0 for a broadcast one); false where
 * there is none. */
static int flatStride(const Py_buffer *v, Py_ssize_t *stride)
{
    Py_ssize_t outer = 0;
    int seen = 0;
    *stride = (Py_ssize_t)sizeof(double);
    for (int d = 0; d < v->ndim; ++d) {
        if (v->shape[d] == 1)
            continue;
        if (seen && outer != v->strides[d] * v->shape[d])
            return 0;
        outer = v->strides[d];
        seen = 1;
    }
    if (seen)
        *stride = outer;
    return 1;
}

static int float64Buffer(PyObject *o, Py_buffer *view)
{
    if (!PyObject_CheckBuffer(o) || PyObject_GetBuffer(o, view, PyBUF_RECORDS_RO) != 0) {
        PyErr_Clear();
        return 0;
    }
    const char *f = view->format;
    if (view->itemsize == sizeof(double) && view->ndim >= 1 && view->suboffsets == NULL && f != NULL &&
        (strcmp(f, "d") == 0 || strcmp(f, "=d") == 0 || strcmp(f, "@d") == 0))
        return 1;
    PyBuffer_Release(view);
    return 0;
}

/* ---- the call ---- */

static PyObject *failed(int code)
{
    return PyErr_Format(PyExc_RuntimeError, "the grid library refused the call's arguments (code %d)", code);
}

/* The open handle of a dravin.Grid, or NULL without an exception where it
 * is closed or not a handle. */
static const DravinGrid *openHandle(PyObject *grid)
{
    PyObject *h = PyObject_GetAttr(grid, handleName);
    if (h == NULL) {
        PyErr_Clear();
        return NULL;
    }
    const DravinGrid *handle = NULL;
    if (PyLong_CheckExact(h)) {
        handle = (const DravinGrid *)PyLong_AsVoidPtr(h);
        if (PyErr_Occurred()) {
            PyErr_Clear();
            handle = NULL;
        }
    }
    Py_DECREF(h);
    return handle;
}

static PyObject *convertNumbers(int direction, PyObject *grid, double x, double y, int threads)
{
    const DravinGrid *handle = openHandle(grid);
    if (handle == NULL)
        Py_RETURN_NOTIMPLEMENTED;
    double ox, oy;
    /* The lock held: close() cannot run meanwhile. */
    const int code = dravin_grid_convert(handle, direction, 0, 1, &x, 8, &y, 8, &ox, 8, &oy, 8, NULL, 0, threads);
    if (code != DRAVIN_OK)
        return failed(code);
    return Py_BuildValue("(dd)", ox, oy);
}

static PyObject *convertArrays(int direction, PyObject *grid, Py_buffer *x, Py_buffer *y, int threads)
{
    if (x->ndim != y->ndim)
        Py_RETURN_NOTIMPLEMENTED;
    Py_ssize_t n = 1;
    for (int d = 0; d < x->ndim; ++d) {
        if (x->shape[d] != y->shape[d])
            Py_RETURN_NOTIMPLEMENTED;
        n *= x->shape[d];
    }
    Py_ssize_t xStride, yStride;
    if (!flatStride(x, &xStride) || !flatStride(y, &yStride))
        Py_RETURN_NOTIMPLEMENTED;
    const int release = n >= kReleaseAt;
    const DravinGrid *handle = NULL;
    if (!release) {
        handle = openHandle(grid);
        if (handle == NULL)
            Py_RETURN_NOTIMPLEMENTED;
    }

    PyObject *shape = x->ndim == 1 ? PyLong_FromSsize_t(n) : PyTuple_New(x->ndim);
    if (shape == NULL)
        return NULL;
    for (int d = 0; x->ndim > 1 && d < x->ndim; ++d) {
        PyObject *size = PyLong_FromSsize_t(x->shape[d]);
        if (size == NULL) {
            Py_DECREF(shape);
            return NULL;
        }
        PyTuple_SET_ITEM(shape, d, size);
    }
    PyObject *outX = newArray(n, shape, x->ndim);
    PyObject *outY = outX == NULL ? NULL : newArray(n, shape, x->ndim);
    Py_DECREF(shape);
    Py_buffer ox, oy;
    int haveX = 0, haveY = 0;
    if (outY != NULL) {
        haveX = PyObject_GetBuffer(outX, &ox, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) == 0;
        haveY = haveX && PyObject_GetBuffer(outY, &oy, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) == 0;
    }
    PyObject *result = NULL;
    if (haveY) {
        int code;
        if (release) {
            /* The grid's own count of the calls running, which close()
             * waits on. */
            PyObject *h = PyObject_CallMethodNoArgs(grid, acquireName);
            if (h == NULL)
                goto done;
            handle = (const DravinGrid *)PyLong_AsVoidPtr(h);
            Py_DECREF(h);
            Py_BEGIN_ALLOW_THREADS
            code = dravin_grid_convert(handle, direction, 0, (size_t)n, x->buf, xStride, y->buf, yStride, ox.buf, 8,
                              oy.buf, 8, NULL, 0, threads);
            Py_END_ALLOW_THREADS
            PyObject *r = PyObject_CallMethodNoArgs(grid, releaseName);
            if (r == NULL)
                goto done;
            Py_DECREF(r);
        } else {
            code = dravin_grid_convert(handle, direction, 0, (size_t)n, x->buf, xStride, y->buf, yStride, ox.buf, 8,
                              oy.buf, 8, NULL, 0, threads);
        }
        if (code != DRAVIN_OK)
            failed(code);
        else
            result = PyTuple_Pack(2, outX, outY);
    }
done:
    if (haveX)
        PyBuffer_Release(&ox);
    if (haveY)
        PyBuffer_Release(&oy);
    Py_XDECREF(outX);
    Py_XDECREF(outY);
    return result;
}

/* fast_convert(grid, to_mas, x, y, threads): (x, y) converted, or
 * NotImplemented for an input the general path must take. */
static PyObject *fastConvert(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
    (void)module;
    if (nargs != 5)
        return PyErr_Format(PyExc_TypeError, "fast_convert takes 5 arguments, not %zd", nargs);
    PyObject *grid = args[0];
    const int direction = PyObject_IsTrue(args[1]) ? DRAVIN_TO_MAS : DRAVIN_TO_GPS;
    if (!PyLong_CheckExact(args[4]))
        Py_RETURN_NOTIMPLEMENTED;
    const long threads = PyLong_AsLong(args[4]);
    if (threads < 0 || threads > INT_MAX) {
        PyErr_Clear();
        Py_RETURN_NOTIMPLEMENTED;
    }
    double x, y;
    if (numberOf(args[2], &x) && numberOf(args[3], &y))
        return convertNumbers(direction, grid, x, y, (int)threads);
    Py_buffer bx, by;
    if (!float64Buffer(args[2], &bx))
        Py_RETURN_NOTIMPLEMENTED;
    if (!float64Buffer(args[3], &by)) {
        PyBuffer_Release(&bx);
        Py_RETURN_NOTIMPLEMENTED;
    }
    PyObject *result = convertArrays(direction, grid, &bx, &by, (int)threads);
    PyBuffer_Release(&bx);
    PyBuffer_Release(&by);
    return result;
}

/* kept_blocks(): how many blocks and bytes are kept for the next outputs. */
static PyObject *keptBlocks(PyObject *module, PyObject *unused)
{
    (void)module;
    (void)unused;
    size_t bytes = 0;
    for (int i = 0; i < spareCount; ++i)
        bytes += spares[i].bytes;
    return Py_BuildValue("(in)", spareCount, (Py_ssize_t)bytes);
}

static PyMethodDef methods[] = {
    {"fast_convert", (PyCFunction)(void (*)(void))fastConvert, METH_FASTCALL,
     "fast_convert(grid, to_mas, x, y, threads): (x, y) converted, or NotImplemented."},
    {"kept_blocks", keptBlocks, METH_NOARGS, "kept_blocks(): (blocks, bytes) kept for the next outputs."},
    {NULL, NULL, 0, NULL},
};

int dravin_add_fast_convert(PyObject *module)
{
    if (PyType_Ready(&BlockType) < 0)
        return -1;
    handleName = PyUnicode_InternFromString("_handle");
    acquireName = PyUnicode_InternFromString("_acquire");
    releaseName = PyUnicode_InternFromString("_release");
    reshapeName = PyUnicode_InternFromString("reshape");
    if (handleName == NULL || acquireName == NULL || releaseName == NULL || reshapeName == NULL)
        return -1;
    PyObject *numpy = PyImport_ImportModule("numpy");
    if (numpy == NULL)
        return -1;
    numpyEmpty = PyObject_GetAttrString(numpy, "empty");
    numpyFrombuffer = PyObject_GetAttrString(numpy, "frombuffer");
    float64 = PyObject_GetAttrString(numpy, "float64");
    Py_DECREF(numpy);
    if (numpyEmpty == NULL || numpyFrombuffer == NULL || float64 == NULL)
        return -1;
    if (PyModule_AddFunctions(module, methods) < 0)
        return -1;
    Py_INCREF(&BlockType);
    if (PyModule_AddObject(module, "Block", (PyObject *)&BlockType) < 0) {
        Py_DECREF(&BlockType);
        return -1;
    }
    return 0;
}
