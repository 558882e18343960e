/* The grid API header alone, as strict C99. */
#include "dravin_grid.h"

int main(void)
{
    return 0;
}
