// Exit statuses and messages shared by every subcommand.
#ifndef DRAVIN_TOOL_STATUS_H
#define DRAVIN_TOOL_STATUS_H

namespace tool {

// 0: everything done.  1: done, but some input was refused (a bad line, a
// point outside the grid with --outside, a grid file info would refuse, a
// table make can't build from).  2: nothing or not all could be done: bad
// arguments, a grid that does not load, a file that can't be read or written.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitTrouble = 2;
// info only: the grid loads, but something in it looks damaged.
constexpr int kExitSuspicious = 3;

// Writes "dravin COMMAND: " and the formatted message, then a newline, to
// standard error.
void complain(const char *command, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace tool

#endif
