// The one seam through which the library writes its trace text.
#ifndef DRAVIN_TRACE_H
#define DRAVIN_TRACE_H

namespace dravin {

// Hands text to the platform's debug channel whole, in one call, unchanged:
// OutputDebugStringA on Windows, standard error elsewhere.
void trace(const char *text);

}  // namespace dravin

#endif
