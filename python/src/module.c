/* dravin._native: the module and the helpers its parts share. */
#include "native.h"

#include <limits.h>
#include <string.h>

int dravin_address(PyObject *o, void *address)
{
    /* The parameter is void * to fit O&; the caller must pass the address of a pointer. */
    void **out = (void **)address;
    if (o == Py_None) {
        *out = NULL;
        return 1;
    }
    /* Without this check a float would fail with a less telling error. */
    if (!PyLong_Check(o)) {
        PyErr_Format(PyExc_TypeError, "an address is an int, not %.100s", Py_TYPE(o)->tp_name);
        return 0;
    }
    *out = PyLong_AsVoidPtr(o);
    return !PyErr_Occurred();
}

int dravin_status_of(PyObject *o, int *status)
{
    const long code = PyLong_AsLong(o);
    /* -1 is also a valid code, so only a pending exception marks a failure. Where long has 64
       bits, 2147483648 gets past this and becomes INT_MIN, while 2**64 raises OverflowError. */
    if (code == -1 && PyErr_Occurred())
        return 0;
    *status = code < INT_MIN || code > INT_MAX ? INT_MIN : (int)code;
    return 1;
}

PyObject *dravin_text(const char *text, size_t size)
{
    /* With "ab" in an 8-byte buffer the length is 2; without a NUL all 8 bytes are read, never
       more. */
    const char *end = memchr(text, '\0', size);
    return PyUnicode_DecodeUTF8(text, end != NULL ? end - text : (Py_ssize_t)size, "replace");
}

int dravin_add_constants(PyObject *module, const DravinConstant *constants, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (PyModule_AddIntConstant(module, constants[i].name, constants[i].value) < 0)
            return -1;
    return 0;
}

/* The -1 says that the module keeps state in C globals, such as the two tuple types. */
static struct PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT, "dravin._native",
    "The grid and import libraries, called through their public headers.", -1, NULL, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit__native(void)
{
    PyObject *m = PyModule_Create(&moduleDef);
    if (m == NULL)
        return NULL;
    if (dravin_add_grid_calls(m) < 0 || dravin_add_fast_convert(m) < 0 || dravin_add_import_calls(m) < 0) {
        Py_DECREF(m);
        return NULL;
    }
    return m;
}
