// The words of a failed load, for every command of the tool.
#include <cstring>

#include "grid_facade.h"
#include "load_failure.h"

namespace dravin::facade {

std::string failureText(const LoadFailure &why)
{
    char text[160];
    describeLoadFailure(LoadResult{static_cast<DravinLoadFailure>(why.code), why.record}, text, sizeof text);
    std::string words = text;
    if (why.systemError != 0)
        words.append(" (").append(std::strerror(why.systemError)).append(")");
    return words;
}

}  // namespace dravin::facade
