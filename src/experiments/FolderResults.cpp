#include "FolderResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>

const char *const FolderResultsHeader = "number,picture,instance,x,y,centre_x,centre_y,scale,angle,fitness,present,"
                                        "confidence,seed,generations,error,cpu_s,wall_s";

namespace {

constexpr std::size_t ColumnCount = 17;

std::string realField(double value)
{
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A field as CSV readers take it: quoted, with its quotes doubled, when it
// holds a separator, a quote or a line break.
std::string field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::string rowStart(const PictureResult &result)
{
    return std::to_string(result.number) + ',' + field(result.picture) + ',';
}

std::string rowEnd(const PictureResult &result)
{
    return ',' + realField(result.cpuSeconds) + ',' + realField(result.wallSeconds);
}

// Splits the records of `text` into fields, quotes undone; false at a quote
// that does not close or a stray one.
bool splitRecords(std::string_view text, std::vector<std::vector<std::string>> &records)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                fields.back() += text[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            if (!fields.back().empty() || wasQuoted)
                return false;
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.emplace_back();
            wasQuoted = false;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += c == '\r' ? 1 : 0;
            records.push_back(std::move(fields));
            fields.assign(1, {});
            wasQuoted = false;
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() > 1 || !fields.front().empty() || wasQuoted)
        records.push_back(std::move(fields));
    return !quoted;
}

bool readRealField(const std::string &text, double &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

template <class Whole>
bool readWholeField(const std::string &text, Whole &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool readInstance(const std::vector<std::string> &f, FoundInstance &instance)
{
    Placement &p = instance.placement;
    if (!readRealField(f[3], p.x) || !readRealField(f[4], p.y) || !readRealField(f[5], p.centreX)
        || !readRealField(f[6], p.centreY) || !readRealField(f[7], p.scale) || !readRealField(f[8], p.angle)
        || !readRealField(f[9], instance.fitness))
        return false;
    if (f[10].empty() && f[11].empty())
        return true;
    RunPresence presence;
    if ((f[10] != "0" && f[10] != "1") || !readRealField(f[11], presence.confidence))
        return false;
    presence.present = f[10] == "1";
    instance.presence = presence;
    return true;
}

// One row into `pictures`: a new picture, or the next instance of the last one.
std::string readRow(const std::vector<std::string> &f, std::vector<PictureResult> &pictures)
{
    if (f.size() != ColumnCount)
        return "has " + std::to_string(f.size()) + " fields, not " + std::to_string(ColumnCount);
    PictureResult row;
    row.picture = f[1];
    row.error = f[14];
    if (!readWholeField(f[0], row.number) || row.number == 0)
        return "bad number";
    if (!readRealField(f[15], row.cpuSeconds) || !readRealField(f[16], row.wallSeconds))
        return "bad times";
    if (!row.searched())
        return pictures.push_back(std::move(row)), std::string();
    std::size_t instance = 0;
    FoundInstance found;
    if (!readWholeField(f[2], instance) || !readWholeField(f[12], row.seed) || !readWholeField(f[13], row.generations)
        || !readInstance(f, found))
        return "bad instance, placement, presence, seed or generations";
    const bool next = !pictures.empty() && pictures.back().number == row.number && pictures.back().searched();
    if (instance != (next ? pictures.back().instances.size() + 1 : 1))
        return "instance " + std::to_string(instance) + " out of turn";
    if (!next) {
        pictures.push_back(std::move(row));
    } else if (pictures.back().picture != row.picture || pictures.back().seed != row.seed) {
        return "an instance of another picture under the same number";
    }
    pictures.back().instances.push_back(found);
    return {};
}

} // namespace

bool PictureResult::present() const
{
    return std::any_of(instances.begin(), instances.end(),
                       [](const FoundInstance &found) { return found.presence && found.presence->present; });
}

std::string folderResultsRows(const PictureResult &result)
{
    if (!result.searched())
        return rowStart(result) + ",,,,,,,,,,,," + field(result.error) + rowEnd(result);
    std::string rows;
    for (std::size_t i = 0; i < result.instances.size(); ++i) {
        const FoundInstance &found = result.instances[i];
        const Placement &p = found.placement;
        rows += i == 0 ? "" : "\n";
        rows += rowStart(result) + std::to_string(i + 1) + ',' + realField(p.x) + ',' + realField(p.y) + ','
            + realField(p.centreX) + ',' + realField(p.centreY) + ',' + realField(p.scale) + ',' + realField(p.angle)
            + ',' + realField(found.fitness) + ',';
        if (found.presence)
            rows += std::string(found.presence->present ? "1" : "0") + ',' + realField(found.presence->confidence);
        else
            rows += ',';
        rows += ',' + std::to_string(result.seed) + ',' + std::to_string(result.generations) + ',' + rowEnd(result);
    }
    return rows;
}

bool isFolderResultsText(std::string_view text)
{
    const std::string_view header(FolderResultsHeader);
    return text.substr(0, header.size()) == header
        && (text.size() == header.size() || text[header.size()] == '\n' || text[header.size()] == '\r');
}

FolderResultsRead parseFolderResults(std::string_view text)
{
    FolderResultsRead read;
    std::vector<std::vector<std::string>> records;
    if (!isFolderResultsText(text)) {
        read.error = "line 1: not a results file of many pictures (the header differs)";
        return read;
    }
    if (!splitRecords(text, records)) {
        read.error = "a quoted field does not end";
        return read;
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (const std::string error = readRow(records[i], read.pictures); !error.empty()) {
            read.error = "record " + std::to_string(i + 1) + ": " + error;
            read.pictures.clear();
            return read;
        }
    }
    return read;
}
