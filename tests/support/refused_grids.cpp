/*
 * Builds damaged variants of one small valid grid, each paired with text that the loader's refusal
 * must contain and a flag for faults that show only in the records. withHeader and withRecord
 * start from a new refusalBase, edit one header or record and encode the result, so no edit
 * carries over into another case. Files that end early are cut from the valid bytes instead.
 */
#include "refused_grids.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace fixture {
namespace {

// The records stay as built while the header changes, so a recordCount raised by one claims a
// record the bytes do not hold.
std::string withHeader(const std::function<void(Header &)> &edit)
{
    Grid g = refusalBase();
    edit(g.header);
    return encode(g);
}

// The header still describes the grid, so the fault cannot be seen from the header or the file's
// size. An index past the last record throws from at().
std::string withRecord(std::size_t index, const std::function<void(Record &)> &edit)
{
    Grid g = refusalBase();
    edit(g.records.at(index));
    return encode(g);
}

}  // namespace

// Two degrees each way at S = 4 declare 8 by 8 samples, 64 in all. The cases count on this: 63
// records are one too few, and records 0 to 3 hold the subdivision starts. Revisit their numbers
// when changing the size or S.
Grid refusalBase()
{
    return makeGrid(4, 0, 2, 0, 2, true);
}

// The overflow cases follow from scaling by 1000000: 3000 degrees become 3000000000, above int32's
// 2147483647, 1e33 becomes 1e39, beyond float32, and 1e303 becomes 1e309, beyond double.
std::vector<Refusal> refusals()
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const std::string valid = encode(refusalBase());
    // Follows the size of the grid, which is why the case using it expects a text without a record
    // number.
    const std::size_t last = refusalBase().records.size() - 1;
    // The expected reasons also fix the order of the loader's checks. A count of 3 is below both S
    // and the 64 samples, yet the text about S must come first.
    return {
        {"empty file", "", false, "file ends inside the header"},
        {"ends inside the header fields", valid.substr(0, 20), false, "file ends inside the header"},
        {"ends inside the header filler", valid.substr(0, 127), false, "file ends inside the header"},
        {"S zero", withHeader([](auto &h) { h.subdivisions = 0; }), false,
         "subdivisions per degree not positive"},
        {"S negative", withHeader([](auto &h) { h.subdivisions = -4; }), false,
         "subdivisions per degree not positive"},
        {"record count negative", withHeader([](auto &h) { h.recordCount = -1; }), false,
         "record count negative or below the subdivisions per degree"},
        {"record count below S", withHeader([](auto &h) { h.recordCount = 3; }), false,
         "record count negative or below the subdivisions per degree"},
        {"x bounds empty", withHeader([](auto &h) { h.xMax = h.xMin; }), false,
         "x bounds empty (xMax <= xMin)"},
        {"y bounds reversed", withHeader([](auto &h) { h.yMax = h.yMin - 1; }), false,
         "y bounds empty (yMax <= yMin)"},
        {"x span beyond int32", withHeader([](auto &h) { h.xMin = INT32_MIN; h.xMax = INT32_MAX; }),
         false, "grid too large for 32-bit sample indices"},
        {"indices beyond int32", withHeader([](auto &h) { h.xMax = 50000; h.yMax = 50000; h.subdivisions = 1; }),
         false, "grid too large for 32-bit sample indices"},
        {"fewer records than the bounds' cells",
         withHeader([](auto &h) { h.recordCount = 2 * 4 * 8 - 1; }), false,
         "record count below the samples the bounds declare"},
        {"last record cut short", valid.substr(0, valid.size() - 1), false,
         "file shorter than its records"},
        {"count larger than the file", withHeader([](auto &h) { h.recordCount += 1; }), false,
         "file shorter than its records"},
        {"count near int64 max", withHeader([](auto &h) { h.recordCount = INT64_MAX; }), false,
         "file shorter than its records"},
        {"NaN sample x", withRecord(5, [](auto &r) { r.x = std::nanf(""); }), true,
         "record 5 is not finite in grid units"},
        {"infinite sample y", withRecord(last, [](auto &r) { r.y = -std::numeric_limits<float>::infinity(); }),
         true, "is not finite in grid units"},
        {"NaN shifted y", withRecord(0, [kNaN](auto &r) { r.shiftedY = kNaN; }), true,
         "record 0 is not finite in grid units"},
        {"infinite shifted x", withRecord(40, [kInf](auto &r) { r.shiftedX = kInf; }), true,
         "record 40 is not finite in grid units"},
        {"sample x overflows float32 once scaled", withRecord(9, [](auto &r) { r.x = 1e33f; }), true,
         "record 9 is not finite in grid units"},
        {"shifted y overflows once scaled", withRecord(9, [](auto &r) { r.shiftedY = 1e303; }), true,
         "record 9 is not finite in grid units"},
        {"first-row x beyond int32 grid units", withRecord(1, [](auto &r) { r.x = 3000.0f; }), true,
         "record 1: x outside the range of subdivision starts"},
        {"first-row x below int32 grid units", withRecord(0, [](auto &r) { r.x = -2200.0f; }), true,
         "record 0: x outside the range of subdivision starts"},
        {"two equal subdivision starts", withRecord(2, [](auto &r) { r.x = 0.25f; }), true,
         "record 2: subdivision starts do not increase"},
        {"subdivision starts fall back", withRecord(3, [](auto &r) { r.x = 0.1f; }), true,
         "record 3: subdivision starts do not increase"},
        // Whole degrees apart, the same start inside the degree: zero width.
        {"starts a degree apart", withRecord(1, [](auto &r) { r.x = 1.0f; }), true,
         "record 1: subdivision starts do not increase"},
    };
}

}  // namespace fixture
