// The Windows entry routine.  It reports success for every reason and does
// nothing else: no grid is loaded at attach and none released at detach.
// Elsewhere the library registers no constructor or destructor at all, so
// loading and unloading it run none of its code.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
