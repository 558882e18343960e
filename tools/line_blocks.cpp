#include "line_blocks.h"
