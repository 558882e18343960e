/*
 * Turns the raw samples of an image into shift values, given its format tags and metadata texts. A
 * caller first maps the format pair to a sample type, then has a rule built from that type, the
 * metadata items and the nodata text, and then passes the rule with each sample. The rule holds
 * what the conversion needs, so the functions share no state. Setup failures come back as a
 * damaged outcome with the output argument left untouched, while a sample without data is reported
 * by a false return.
 */
#include "geotiff_samples.h"

#include <cctype>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dravin::import {
namespace {

constexpr unsigned kUnsigned = 1, kSigned = 2, kFloat = 3;

// The whole of text as a finite number, [+-]digits[.digits][e[+-]digits],
// whatever the process's locale: strtod reads the locale's decimal point,
// so the text's point is made that first.
bool finiteNumber(const std::string &text, double *value)
{
    // The character check keeps out forms strtod would accept, such as "inf", "0x10" or leading
    // spaces.
    if (text.empty() || text.size() > 64 || text.find_first_not_of("0123456789+-.eE") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return false;
    std::string local = text;
    const char point = *std::localeconv()->decimal_point;
    for (char &c : local)
        if (c == '.')
            c = point;
    char *end = nullptr;
    const double v = std::strtod(local.c_str(), &end);
    // A number that ends early, as in "1-2", leaves end short of the text's end, and "1e999"
    // overflows to infinity; both are refused.
    if (end != local.c_str() + local.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

template <typename T>
T load(const unsigned char *p)
{
    T v;
    // Copied rather than read through a cast pointer, because p need not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The raw sample in double, every type's values exactly.
double raw(SampleType type, const unsigned char *p)
{
    switch (type) {
    case SampleType::int16:
        return load<std::int16_t>(p);
    case SampleType::uint16:
        return load<std::uint16_t>(p);
    case SampleType::int32:
        return load<std::int32_t>(p);
    case SampleType::uint32:
        return load<std::uint32_t>(p);
    case SampleType::float32:
        return load<float>(p);
    case SampleType::float64:
        return load<double>(p);
    }
    return 0;
}

}  // namespace

Outcome sampleType(unsigned sampleFormat, unsigned bitsPerSample, SampleType *type)
{
    const struct {
        unsigned format, bits;
        SampleType type;
    } kTypes[] = {{kSigned, 16, SampleType::int16},   {kUnsigned, 16, SampleType::uint16},
                  {kSigned, 32, SampleType::int32},   {kUnsigned, 32, SampleType::uint32},
                  {kFloat, 32, SampleType::float32}, {kFloat, 64, SampleType::float64}};
    for (const auto &t : kTypes)
        if (t.format == sampleFormat && t.bits == bitsPerSample) {
            *type = t.type;
            return Outcome();
        }
    return Outcome(Status::damaged, "samples of SampleFormat " + std::to_string(sampleFormat) + " and BitsPerSample " +
                                        std::to_string(bitsPerSample) +
                                        " (16- or 32-bit integers, float32 or float64 expected)");
}

std::size_t sampleBytes(SampleType type)
{
    // The final 4 covers int32, uint32 and float32; a new type of another size needs its own case
    // here.
    return type == SampleType::int16 || type == SampleType::uint16 ? 2 : type == SampleType::float64 ? 8 : 4;
}

Outcome sampleRule(const std::vector<MetadataItem> &items, const std::string &nodataText, int lat, int lon,
                   SampleType type, SampleRule *rule)
{
    // Filled locally and copied out at the end, so that a refused item leaves the caller's rule as
    // it was.
    SampleRule r;
    r.type = type;
    const int samples[2] = {lat, lon};
    // The last item of a role on a sample counts, as in PROJ.
    for (const MetadataItem &i : items) {
        if (i.role != "scale" && i.role != "offset")
            continue;
        for (int which = 0; which < 2; ++which) {
            // Items on other samples are skipped before their value is parsed, so a bad number
            // there does not refuse the image.
            if (i.sample != samples[which])
                continue;
            double v = 0;
            if (!finiteNumber(i.value, &v))
                return Outcome(Status::damaged, "the " + i.role + " of sample " + std::to_string(i.sample) + " ('" +
                                                    i.value + "') is not a finite number");
            (i.role == "scale" ? r.scale : r.offset)[which] = v;
        }
    }
    if (!nodataText.empty()) {
        double v = 0;
        // GDAL writes "nan" for a NaN nodata value: NaN samples are
        // nodata anyway.
        std::string lower;
        for (const char c : nodataText)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "nan" || lower == "-nan" || lower == "+nan") {
            r.hasNodata = false;
        } else if (!finiteNumber(nodataText, &v)) {
            return Outcome(Status::damaged, "GDAL_NODATA '" + nodataText + "' is not a number");
        } else if (std::fabs(v) <= FLT_MAX) {
            // (Beyond float it matches only samples beyond float, which
            // are refused as infinite.)
            r.hasNodata = true;
            // Narrowed to float because offsetOf compares in float: a nodata text of "0.1" then
            // matches a float32 sample of 0.1, which as a double differs from 0.1.
            r.nodata = static_cast<float>(v);
        }
    }
    *rule = r;
    return Outcome();
}

bool offsetValue(const SampleRule &rule, int which, const unsigned char *p, float *out)
{
    return offsetOf(rule, which, raw(rule.type, p), out);
}

// The nodata test is on the raw sample, before scaling. With scale 0.5, offset 0 and nodata -9999,
// a sample of -9999 returns false, while -19998 gives a shift of -9999 and returns true. A true
// return may still leave an infinity in *out.
bool offsetOf(const SampleRule &rule, int which, double v, float *out)
{
    // The range test comes before the cast, since converting a double beyond float's range is
    // undefined. Integers are rounded too: 16777217 matches a nodata value of 16777216.
    if (std::isnan(v) || (rule.hasNodata && std::fabs(v) <= FLT_MAX && static_cast<float>(v) == rule.nodata))
        return false;
    // Past float's range it is infinite, which no reader takes.
    const double d = v * rule.scale[which] + rule.offset[which];
    *out = std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : std::copysign(INFINITY, d);
    return true;
}

Outcome noDataAt(std::uint32_t row, std::uint32_t column)
{
    return Outcome(Status::damaged, "row " + std::to_string(row) + ", column " + std::to_string(column) +
                                        " holds no data (NaN or the GDAL_NODATA value): PROJ gives no usable shift "
                                        "there");
}

}  // namespace dravin::import
