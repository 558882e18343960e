#include <cstdio>

#include "arguments.h"
#include "commands.h"
#include "tool_status.h"

namespace tool {
namespace {

const char kHelp[] = "usage: dravin make --help\n";

}  // namespace

int runMake(int argc, char **argv)
{
    Arguments args(argc, argv);
    while (args.next()) {
        if (isHelp(args.text())) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? kExitOk : kExitTrouble;
        }
    }
    complain("make", "not built yet");
    return kExitTrouble;
}

}  // namespace tool
