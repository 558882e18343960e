// Writes an NTv2 fixture to the path given, for PROJ and GDAL: the
// two-level one, or the one named (disagreeing, dateline, national).
#include <cstdio>
#include <cstring>

#include "ntv2_fixture.h"

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: write_ntv2_fixture OUT.gsb [disagreeing|dateline|national]\n", stderr);
        return 2;
    }
    const char *which = argc == 3 ? argv[2] : "nested";
    const auto subgrids = std::strcmp(which, "disagreeing") == 0 ? ntv2_fixture::disagreeingFixture()
                          : std::strcmp(which, "dateline") == 0  ? ntv2_fixture::datelineFixture()
                          : std::strcmp(which, "national") == 0  ? ntv2_fixture::nationalFixture()
                                                                 : ntv2_fixture::nestedFixture();
    const std::string bytes = ntv2_fixture::encode(subgrids, false);
    std::FILE *f = std::fopen(argv[1], "wb");
    if (f == nullptr)
        return 2;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 2;
}
