/*
 * Turns the XML text of a GeoTIFF's GDAL metadata into a flat list of items, then decides from
 * that list which samples of an image hold the two offsets, in which unit and sign. The items come
 * from plain text searches, not an XML parser, so only the shapes searched for are recognised.
 * Images must be passed in file order with the same OffsetSamples, because what one leaves unsaid
 * is taken from those before it.
 */
#include "geotiff_metadata.h"

#include <cstdlib>
#include <cstring>

namespace dravin::import {
namespace {

// The leading space in the key makes the name match whole: "name" is not found inside "rename=".
// Only double-quoted values are found; an absent attribute and one with no closing quote both give
// "".
std::string attribute(const std::string &tag, const char *name)
{
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = tag.find('"', at + key.size());
    return end == std::string::npos ? "" : unescapeXml(tag.substr(at + key.size(), end - at - key.size()));
}

}  // namespace

std::string unescapeXml(const std::string &text)
{
    static const std::pair<const char *, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        bool decoded = false;
        if (text[at] == '&') {
            // compare() stops at the end of the text, so an entity cut short there matches nothing
            // and is copied as it stands, as is a numeric reference. What has gone into out is not
            // looked at again.
            for (const auto &[entity, c] : kEntities) {
                const std::size_t n = std::strlen(entity);
                if (text.compare(at, n, entity) == 0) {
                    out += c;
                    at += n;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += text[at++];
    }
    return out;
}

std::vector<MetadataItem> metadataItems(const std::string &xml)
{
    std::vector<MetadataItem> items;
    for (std::size_t at = 0; (at = xml.find("<Item", at)) != std::string::npos;) {
        const std::size_t close = xml.find('>', at);
        if (close == std::string::npos)
            break;
        const std::string tag = xml.substr(at, close - at);
        const std::size_t end = xml.find("</Item>", close);
        if (end == std::string::npos)
            break;
        const std::string sample = attribute(tag, "sample");
        int n = -1;
        // One to five digits only, so the number is at most 99999 and strtol needs no error check;
        // a sign, a space or a longer text leaves -1.
        if (!sample.empty() && sample.size() < 6 && sample.find_first_not_of("0123456789") == std::string::npos)
            n = static_cast<int>(std::strtol(sample.c_str(), nullptr, 10));
        items.push_back(MetadataItem{attribute(tag, "name"), n, unescapeXml(xml.substr(close + 1, end - close - 1)),
                                     attribute(tag, "role")});
        // The search goes on from the closing tag, whose slash keeps it from matching "<Item", so
        // each turn moves forward and no value is scanned for items.
        at = end;
    }
    return items;
}

const MetadataItem *findItem(const std::vector<MetadataItem> &items, const char *name, int sample)
{
    const MetadataItem *found = nullptr;
    for (const MetadataItem &i : items)
        if (i.name == name && i.sample == sample)
            found = &i;
    return found;
}

namespace {

constexpr std::uint32_t kFullResolution = 0;
constexpr std::uint32_t kPage = 2;
constexpr double kPi = 3.14159265358979323846;

// The value of the item of that name on that sample, "" where absent.
const std::string &itemOf(const std::vector<MetadataItem> &items, const char *name, int sample)
{
    static const std::string none;
    const MetadataItem *i = findItem(items, name, sample);
    return i != nullptr ? i->value : none;
}

}  // namespace

Outcome offsetSamples(const std::vector<MetadataItem> &items, std::uint32_t subfileType, int samplesPerPixel,
                      bool first, OffsetSamples *carried, bool *skip)
{
    *skip = false;
    // Not a subgrid: refused as the first image, skipped after it.
    auto notASubgrid = [&](const std::string &why) {
        if (first)
            return Outcome(Status::damaged, "the first image " + why);
        *skip = true;
        return Outcome();
    };
    // Compared as whole values, not bit by bit: 3, a page that is also reduced, is no subgrid.
    if (subfileType != kFullResolution && subfileType != kPage)
        return notASubgrid("is an overview or a mask (NewSubfileType " + std::to_string(subfileType) + ")");
    if (samplesPerPixel < 2)
        return notASubgrid("has fewer than two samples per pixel");

    // The items, not the samples, are walked: a forged count of samples
    // costs nothing.  A sample's last description counts, and the last
    // sample of each description.
    // Walked from the end, a sample's first description seen is its last.
    std::vector<char> seen(samplesPerPixel > 0 ? static_cast<std::size_t>(samplesPerPixel) : 0, 0);
    bool described = false;
    int lat = -1, lon = -1;
    for (auto i = items.rbegin(); i != items.rend(); ++i) {
        if (i->name != "DESCRIPTION" || i->sample < 0 || i->sample >= samplesPerPixel ||
            seen[static_cast<std::size_t>(i->sample)])
            continue;
        seen[static_cast<std::size_t>(i->sample)] = 1;
        // An empty description still marks its sample as seen, hiding an earlier one, but does not
        // count as describing the image.
        described = described || !i->value.empty();
        // Items need not be in sample order, so the highest number is kept: latitude_offset on
        // samples 2 and 0 gives 2, whichever is met first.
        if (i->value == "latitude_offset" && i->sample > lat)
            lat = i->sample;
        else if (i->value == "longitude_offset" && i->sample > lon)
            lon = i->sample;
    }
    if (described && lat < 0 && lon < 0)
        return notASubgrid("describes its samples but names neither latitude_offset nor longitude_offset");
    if ((lat < 0) != (lon < 0))
        return Outcome(Status::damaged, std::string(lat < 0 ? "longitude_offset" : "latitude_offset") +
                                            " named without " + (lat < 0 ? "latitude_offset" : "longitude_offset"));
    // Changes go into a copy, so that a damaged image leaves *carried as it was.
    OffsetSamples b = *carried;
    if (lat >= 0) {
        b.lat = lat;
        b.lon = lon;
    }
    // Carried sample numbers can be too high for this image: with 2 and 3 carried, an image of two
    // undescribed samples ends here.
    if (b.lat >= samplesPerPixel || b.lon >= samplesPerPixel)
        return Outcome(Status::damaged, "the offsets' samples (" + std::to_string(b.lat) + ", " +
                                            std::to_string(b.lon) + ") are not the image's (" +
                                            std::to_string(samplesPerPixel) + ")");
    if (lon >= 0) {
        const std::string &sign = itemOf(items, "positive_value", lon);
        if (sign == "west")
            b.lonWest = true;
        else if (sign == "east")
            b.lonWest = false;
        else if (!sign.empty())
            return Outcome(Status::damaged, "positive_value '" + sign + "' (east or west expected)");
    }
    // Units are looked up on the samples in force, whether carried or named here. Two absent units
    // are equal and keep the carried one, while one absent beside "degree" is a mismatch.
    const std::string &latUnit = itemOf(items, "UNITTYPE", b.lat), &lonUnit = itemOf(items, "UNITTYPE", b.lon);
    if (latUnit != lonUnit)
        return Outcome(Status::damaged,
                       "the two offsets are in different units ('" + latUnit + "', '" + lonUnit + "')");
    // Degrees in one unit: 1.8 arc-seconds are 1.8 / 3600 = 0.0005 degrees.
    if (latUnit == "arc-second")
        b.unitDegrees = 1.0 / 3600.0;
    else if (latUnit == "degree")
        b.unitDegrees = 1.0;
    else if (latUnit == "radian")
        b.unitDegrees = 180.0 / kPi;
    else if (!latUnit.empty())
        return Outcome(Status::damaged, "offsets in unit '" + latUnit + "' (arc-second, degree or radian expected)");
    *carried = b;
    return Outcome();
}

}  // namespace dravin::import
