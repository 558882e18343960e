// The big-endian decoders and the header checks, on bytes made in the test.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "grid_format.h"

namespace {

using namespace dravin;

// The pointer refers to the string's own storage. For a temporary string it is good only until the
// end of the full expression that makes the call.
const unsigned char *bytesOf(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

TEST(Readers, decode_most_significant_byte_first)
{
    // Several bytes have their top bit set, so one widened as a signed char would spoil the bytes
    // above it. The leading 0x80 and 0xfe also make the results negative.
    const unsigned char b[8] = {0x80, 0x01, 0x02, 0x03, 0xfe, 0xdc, 0xba, 0x98};
    EXPECT_EQ(readInt32BE(b), static_cast<std::int32_t>(0x80010203u));
    EXPECT_EQ(readInt32BE(b + 4), static_cast<std::int32_t>(0xfedcba98u));
    EXPECT_EQ(readInt64BE(b), static_cast<std::int64_t>(0x80010203fedcba98ull));
}

TEST(Readers, scaled_float32_rounds_the_product_to_single_precision)
{
    // In the first case the float nearest 116.4 is about 116.4000015, which scales to about
    // 116400001.5. Floats of that size are 8 apart, so the product rounds to 116400000.
    struct Case {
        float degrees;
        float expected;  // nearest float32 to degrees * 1e6, formed in double
    } cases[] = {
        {116.4f, 116400000.0f},   // float32 nearest 116.4 lands on 116.4e6 exactly
        {0.5f, 500000.0f},
        {-12.25f, -12250000.0f},
        {1e-6f, static_cast<float>(static_cast<double>(1e-6f) * 1e6)},
        {3.0e33f, std::numeric_limits<float>::infinity()},  // overflows once scaled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        fixture::Record r;
        r.x = c.degrees;
        const std::string bytes = fixture::encodeRecord(r);
        const float got = readScaledFloat32(bytesOf(bytes));
        // Compares the bytes, which is stricter than == and would tell 0.0 from -0.0.
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << got;
    }
}

TEST(Readers, scaled_float64_keeps_double_precision)
{
    fixture::Record r;
    r.shiftedX = 116.4;
    const std::string bytes = fixture::encodeRecord(r);
    // The shifted x starts at byte 8, after x and y of four bytes each.
    EXPECT_EQ(readScaledFloat64(bytesOf(bytes) + 8), 116.4 * 1e6);
}

TEST(Readers, header_fields_in_file_order_rest_ignored)
{
    fixture::Header h;
    h.subdivisions = 4;
    // Every byte is different, so any two that were swapped would change the value.
    h.recordCount = 0x0102030405060708;
    h.xMin = -3;
    h.xMax = 7;
    h.yMin = -100;
    h.yMax = 2147483647;
    // The fill sets the header bytes that no field uses, and the decoded fields must be the same
    // for each.
    for (unsigned char fill : {0x00, 0x5a, 0xff}) {
        const GridHeader d = decodeHeader(bytesOf(fixture::encodeHeader(h, fill)));
        EXPECT_EQ(d.subdivisions, 4);
        EXPECT_EQ(d.recordCount, 0x0102030405060708);
        EXPECT_EQ(d.xMin, -3);
        EXPECT_EQ(d.xMax, 7);
        EXPECT_EQ(d.yMin, -100);
        EXPECT_EQ(d.yMax, 2147483647);
    }
}

TEST(Readers, header_check_accepts_exactly_the_grids_the_lookup_can_index)
{
    // The first case needs (2 * 4) * (2 * 4) = 64 records, and its file size is exactly the header
    // plus 64 records of 24 bytes. A size of 1 << 20 leaves ample room for 128 records, so those
    // cases are refused for their header values. With a count of INT64_MAX, count * 24 would not
    // fit in 64 bits.
    struct Case {
        const char *name;
        GridHeader h;
        std::int64_t fileSize;
        bool accepted;
    } cases[] = {
        {"2x2 degrees S=4, lower-corner samples only", {4, 64, 0, 2, 0, 2}, 128 + 24 * 64, true},
        {"one byte short", {4, 64, 0, 2, 0, 2}, 128 + 24 * 64 - 1, false},
        {"one sample short", {4, 63, 0, 2, 0, 2}, 128 + 24 * 64, false},
        {"S zero", {0, 128, 0, 2, 0, 2}, 1 << 20, false},
        {"S negative", {-4, 128, 0, 2, 0, 2}, 1 << 20, false},
        {"count negative", {1, -1, 0, 1, 0, 1}, 1 << 20, false},
        {"count below S", {4, 3, 0, 1, 0, 1}, 1 << 20, false},
        {"x span empty", {1, 4, 2, 2, 0, 1}, 1 << 20, false},
        {"y span reversed", {1, 4, 0, 1, 1, 0}, 1 << 20, false},
        {"x span overflows int32", {1, 4, -2147483647 - 1, 2147483647, 0, 1}, 1 << 20, false},
        // ((yMax - yMin) * S + 1) * rowStride must fit int32: 32767 * 2^16 does, 2^15 * 2^16 not.
        {"index arithmetic at its limit", {1, 32766LL * 65536, 0, 65536, 0, 32766}, INT64_MAX, true},
        {"index arithmetic one row over", {1, 32767LL * 65536, 0, 65536, 0, 32767}, INT64_MAX, false},
        {"count near int64 max", {1, INT64_MAX, 0, 1, 0, 1}, INT64_MAX, false},
        {"file ends inside the header", {1, 1, 0, 1, 0, 1}, 127, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DravinLoadFailure why = checkHeader(c.h, c.fileSize);
        // Only acceptance is compared; the reason for a refusal appears in the failure message but
        // isn't checked.
        EXPECT_EQ(why == DRAVIN_LOAD_OK, c.accepted) << loadFailureText(why);
    }
}

}  // namespace
