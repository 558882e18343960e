#include "geotiff_metadata.h"

#include <cstring>

namespace dravin::import {
namespace {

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
        if (!sample.empty() && sample.size() < 6 && sample.find_first_not_of("0123456789") == std::string::npos)
            n = std::stoi(sample);
        items.push_back(MetadataItem{attribute(tag, "name"), n, unescapeXml(xml.substr(close + 1, end - close - 1))});
        at = end;
    }
    return items;
}

const MetadataItem *findItem(const std::vector<MetadataItem> &items, const char *name, int sample)
{
    for (const MetadataItem &i : items)
        if (i.name == name && i.sample == sample)
            return &i;
    return nullptr;
}

Outcome offsetSamples(const std::vector<MetadataItem> &items, int samplesPerPixel, OffsetSamples *s)
{
    for (const MetadataItem &i : items) {
        if (i.name != "DESCRIPTION" || i.sample < 0)
            continue;
        if (i.value == "latitude_offset")
            s->lat = i.sample;
        else if (i.value == "longitude_offset")
            s->lon = i.sample;
    }
    if (s->lat >= samplesPerPixel || s->lon >= samplesPerPixel || s->lat == s->lon)
        return Outcome(Status::damaged, "the latitude and longitude offsets are not two of the image's samples");
    const MetadataItem *latUnit = findItem(items, "UNITTYPE", s->lat);
    const MetadataItem *lonUnit = findItem(items, "UNITTYPE", s->lon);
    const std::string unit = latUnit != nullptr ? latUnit->value : "arc-second";
    if ((lonUnit != nullptr ? lonUnit->value : "arc-second") != unit)
        return Outcome(Status::damaged, "the two offsets are in different units");
    if (unit == "degree")
        s->unitDegrees = 1.0;
    else if (unit != "arc-second")
        return Outcome(Status::damaged, "offsets in unit '" + unit + "' (arc-second or degree expected)");
    if (const MetadataItem *sign = findItem(items, "positive_value", s->lon)) {
        if (sign->value == "west")
            s->lonWest = true;
        else if (sign->value != "east")
            return Outcome(Status::damaged, "positive_value '" + sign->value + "' (east or west expected)");
    }
    for (const char *scaled : {"SCALE", "OFFSET"})
        if (findItem(items, scaled, s->lat) != nullptr || findItem(items, scaled, s->lon) != nullptr)
            return Outcome(Status::damaged, "scaled offsets are not read (float32 samples expected)");
    return Outcome();
}

}  // namespace dravin::import
