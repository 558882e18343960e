// Large-block input and output for the line filters.
#ifndef DRAVIN_TOOL_LINE_BLOCKS_H
#define DRAVIN_TOOL_LINE_BLOCKS_H

#endif
