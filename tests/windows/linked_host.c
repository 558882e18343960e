/*
 * linked_host -- a Windows host linked against the import library
 * libDravin.dll.a, as a host built with the header and the import library
 * is.  The loader binds its three imports by name when it starts; they must
 * be the functions that the DLL exports under those names, and a conversion
 * with no grid loaded hands the point back unchanged.
 *
 * Prints "ok ..." or "FAIL ..." per check, then "linked: N passed, M
 * failed"; the exit status is 0 when nothing failed.
 */
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "dravin.h"

static int passed, failed;

static void check(int ok, const char *what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (ok)
        ++passed;
    else
        ++failed;
}

static int same_function(void (*imported)(void), FARPROC exported)
{
    return exported != NULL && imported == (void (*)(void))exported;
}

int main(void)
{
    HMODULE dll = GetModuleHandleA("Dravin.dll");
    GeoPoint p;
    const double y = 51.25, x = 11.5;

    check(dll != NULL, "linked: Dravin.dll was loaded with the program");
    if (dll == NULL) {
        printf("linked: %d passed, %d failed\n", passed, failed);
        return 1;
    }
    check(same_function((void (*)(void))LoadFile, GetProcAddress(dll, "LoadFile")) &&
              same_function((void (*)(void))getGPS, GetProcAddress(dll, "getGPS")) &&
              same_function((void (*)(void))getMas, GetProcAddress(dll, "getMas")),
          "linked: the import library binds LoadFile, getGPS, getMas to the DLL's exports");

    p = getMas(y, x);
    check(memcmp(&p.x, &x, sizeof x) == 0 && memcmp(&p.y, &y, sizeof y) == 0,
          "linked: getMas with no grid loaded returns {x, y} unchanged");
    printf("linked: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
