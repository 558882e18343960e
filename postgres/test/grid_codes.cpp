// grid_codes IN OUT SOURCE_EPSG TARGET_EPSG: a copy of an imported grid
// whose tag records the two systems' EPSG codes, for the SRID tests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "grid_format.h"
#include "grid_tag.h"

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: grid_codes IN OUT SOURCE_EPSG TARGET_EPSG\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dravin::GridTag tag;
    if (bytes.size() < static_cast<std::size_t>(dravin::kHeaderSize) || !dravin::decodeGridTag(bytes.data(), &tag)) {
        std::fprintf(stderr, "grid_codes: %s has no defined-area tag\n", argv[1]);
        return 1;
    }
    tag.sourceEpsg = std::atoi(argv[3]);
    tag.targetEpsg = std::atoi(argv[4]);
    dravin::encodeGridTag(tag, bytes.data());
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
