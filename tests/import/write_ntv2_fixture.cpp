// Writes the two-level NTv2 fixture to the path given, for PROJ and GDAL.
#include <cstdio>

#include "ntv2_fixture.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: write_ntv2_fixture OUT.gsb\n", stderr);
        return 2;
    }
    const std::string bytes = ntv2_fixture::encode(ntv2_fixture::nestedFixture(), false);
    std::FILE *f = std::fopen(argv[1], "wb");
    if (f == nullptr)
        return 2;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 2;
}
