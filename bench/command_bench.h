// Whole commands over one file of points: the tool's conversion against
// cct on the NTv2 export and against cat, the floor that reading and
// writing the file set.
#ifndef DRAVIN_BENCH_COMMAND_BENCH_H
#define DRAVIN_BENCH_COMMAND_BENCH_H

namespace bench {

// Takes --dravin_tool=PATH (the tool to run) and --command_points=N (points
// in the file, ten million unless given) out of the arguments and registers
// the command benchmarks.  cct's and the tool's are registered only where
// they can run.  Returns false on a malformed argument.
bool registerCommandBenchmarks(int *argc, char **argv);

}  // namespace bench

#endif
