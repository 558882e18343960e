/*
 * Turns a grid set's header and directory entries into bytes and back, and checks entries once
 * read. Decoding an entry reports no failure itself: a malformed one comes back with parent -2,
 * which setEntryValid refuses, so that check must follow each decode. It takes the offset where
 * the previous member ended, so entries are checked in directory order. The set's systems go
 * through the grid tag's encoder and decoder.
 */
#include "grid_set_format.h"

#include <cmath>
#include <cstring>

namespace dravin {

bool hasSetMark(const unsigned char *bytes)
{
    return std::memcmp(bytes, kSetMark, sizeof kSetMark) == 0;
}

void encodeSetHeader(std::int32_t count, unsigned char *out)
{
    std::memset(out, 0, kSetHeaderSize);
    std::memcpy(out, kSetMark, sizeof kSetMark);
    writeUint32BE(out + 8, kSetVersion);
    writeUint32BE(out + 12, static_cast<std::uint32_t>(count));
}

DravinLoadFailure decodeSetHeader(const unsigned char *bytes, std::int32_t *count)
{
    if (!hasSetMark(bytes) || readUint32BE(bytes + 8) != kSetVersion)
        return DRAVIN_LOAD_SET_DAMAGED;
    for (int i = 16; i < kSetHeaderSize; ++i)
        if (bytes[i] != 0)
            return DRAVIN_LOAD_SET_DAMAGED;
    const std::int32_t n = readInt32BE(bytes + 12);
    // The caller's count is written only after this check, so a refused header leaves it
    // untouched.
    if (n < 1 || n > kMostSetMembers)
        return DRAVIN_LOAD_SET_DAMAGED;
    *count = n;
    return DRAVIN_LOAD_OK;
}

void encodeSetEntry(const SetEntry &e, unsigned char *out)
{
    std::memset(out, 0, kSetEntrySize);
    writeUint32BE(out, static_cast<std::uint32_t>(e.parent));
    writeUint64BE(out + 8, static_cast<std::uint64_t>(e.offset));
    writeUint64BE(out + 16, static_cast<std::uint64_t>(e.length));
    const double values[8] = {e.west, e.south, e.east, e.north, e.lonHold, e.latHold, e.lonStep, e.latStep};
    for (int i = 0; i < 8; ++i)
        writeFloat64BE(out + 24 + 8 * i, values[i]);
    const std::size_t n = std::strlen(e.name);
    // A name of eight bytes fills the field with no zero after it; a longer one is cut.
    std::memcpy(out + 88, e.name, n < kSetNameSize ? n : kSetNameSize);
}

SetEntry decodeSetEntry(const unsigned char *b)
{
    SetEntry e{};
    e.parent = readInt32BE(b);
    e.offset = readInt64BE(b + 8);
    e.length = readInt64BE(b + 16);
    double *values[8] = {&e.west, &e.south, &e.east, &e.north, &e.lonHold, &e.latHold, &e.lonStep, &e.latStep};
    for (int i = 0; i < 8; ++i)
        *values[i] = readFloat64BE(b + 24 + 8 * i);
    std::memcpy(e.name, b + 88, kSetNameSize);
    // The ninth byte ends a name that fills its field, which strlen below relies on.
    e.name[kSetNameSize] = '\0';
    // The reserved word, and bytes after the name's end, must be zero; an
    // entry read with either set is refused (a negative parent other than
    // -1 too).
    if (readUint32BE(b + 4) != 0)
        e.parent = -2;
    for (int i = static_cast<int>(std::strlen(e.name)); i < kSetNameSize; ++i)
        if (b[88 + i] != 0)
            e.parent = -2;
    return e;
}

bool setEntryValid(const SetEntry &e, std::int32_t index, std::int64_t expectedOffset, std::int64_t fileSize)
{
    // Member 0 can only have parent -1, and following parents upward must end, since each index is
    // smaller.
    if (e.parent < -1 || e.parent >= index)
        return false;
    // Subtracting keeps a huge length from overflowing a sum: with offset 128 in a file of 1000
    // bytes, length may reach 872.
    if (e.offset != expectedOffset || e.length < kHeaderSize || e.length > fileSize - e.offset)
        return false;
    if (!(std::isfinite(e.west) && std::isfinite(e.east) && std::isfinite(e.south) && std::isfinite(e.north) &&
          e.west < e.east && e.south < e.north))
        return false;
    // Negated as a whole so that a NaN, which fails every comparison, is refused.
    if (!(e.lonHold >= 0 && e.lonHold < 1 && e.latHold >= 0 && e.latHold < 1))
        return false;
    return e.lonStep > 0 && e.latStep > 0 && std::isfinite(e.lonStep) && std::isfinite(e.latStep);
}

void encodeSetSystems(const GridTag &systems, const SetEntry &first, unsigned char *header)
{
    GridTag tag = systems;
    tag.west = first.west;
    tag.south = first.south;
    tag.east = first.east;
    tag.north = first.north;
    // The tag has one tolerance for both axes, so the larger hold goes in: 2e-5 and 3e-5 give
    // 3e-5.
    tag.edgeTolerance = std::fmax(first.lonHold, first.latHold);
    encodeGridTag(tag, header);
}

bool decodeSetSystems(const unsigned char *header, GridTag *systems)
{
    return decodeGridTag(header, systems);
}

}  // namespace dravin
