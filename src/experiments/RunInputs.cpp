#include "RunInputs.h"

#include "ResultsFields.h"

#include <QCryptographicHash>

#include <array>
#include <cstdio>

namespace {

// The correlation's parts in the order the components field lists them.
std::vector<std::pair<const char *, bool>> componentsOf(const CorrelationComponents &parts)
{
    return {{"mask", parts.mask},           {"clipped", parts.leaveOutClipped},
            {"refine", parts.refine},       {"pyramid", parts.pyramid},
            {"occlusion", parts.cornerOcclusion}, {"match-blur", parts.matchBlur},
            {"end-when-sure", parts.endWhenSure}, {"ring-screen", parts.ringScreen}};
}

// The largest side an image file may have (MaxImageSide of the image reader).
constexpr int MostSide = 32767;
constexpr std::size_t HashDigits = 16;

bool isEscaped(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7f || byte == ',' || byte == '%' || byte == '"';
}

// A name with its separators, quotes, percent signs and control bytes as %XX.
std::string escaped(const std::string &name)
{
    std::string text;
    for (const unsigned char byte : name) {
        if (isEscaped(byte)) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            text += code;
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

bool unescaped(std::string_view text, std::string &name)
{
    name.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '%') {
            if (isEscaped(byte))
                return false;
            name += text[i];
            continue;
        }
        long long code = 0;
        const std::string_view digits = text.substr(i + 1, 2);
        if (digits.size() != 2 || digits.find_first_not_of("0123456789ABCDEF") != std::string_view::npos)
            return false;
        code = std::stoll(std::string(digits), nullptr, 16);
        if (!isEscaped(static_cast<unsigned char>(code)))
            return false;
        name += static_cast<char>(code);
        i += 2;
    }
    return true;
}

std::string sizeText(const ImageIdentity &image)
{
    return std::to_string(image.width) + "x" + std::to_string(image.height);
}

bool readSize(std::string_view text, ImageIdentity &image)
{
    const std::size_t x = text.find('x');
    long long width = 0;
    long long height = 0;
    if (x == std::string_view::npos || !readWhole(text.substr(0, x), 1, MostSide, width)
        || !readWhole(text.substr(x + 1), 1, MostSide, height))
        return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    return true;
}

bool readHash(std::string_view text, std::string &hash)
{
    hash = text;
    return text.size() == HashDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "none", or known parts in their order, each once.
bool readComponents(const std::string &text)
{
    if (text == "none")
        return true;
    const std::vector<std::pair<const char *, bool>> known = componentsOf({});
    std::size_t next = 0;
    for (const std::string &part : splitFields(text, ';')) {
        while (next < known.size() && part != known[next].first)
            ++next;
        if (next == known.size())
            return false;
        ++next;
    }
    return true;
}

bool readImage(const std::vector<std::string> &fields, std::size_t at, ImageIdentity &image)
{
    return unescaped(fields[at], image.name) && readSize(fields[at + 1], image) && readHash(fields[at + 2], image.hash);
}

std::string imageDifference(const char *what, const ImageIdentity &run, const ImageIdentity &first)
{
    if (run.width == first.width && run.height == first.height && run.hash == first.hash)
        return {};
    return std::string("another ") + what + ": " + sizeText(run) + " with hash " + run.hash + ", not "
        + sizeText(first) + " with hash " + first.hash;
}

} // namespace

ImageIdentity imageIdentity(const std::string &name, const QImage &image)
{
    // BLAKE2b: as sure as SHA-256 and, in Qt's code, two and a half times as fast on a large picture.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    const std::array<qint32, 3> shape{static_cast<qint32>(image.format()), image.width(), image.height()};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(shape.data()), sizeof shape));
    // Each row without the padding after its last pixel, which the pixels do not define.
    const qsizetype rowBytes = (static_cast<qsizetype>(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes));
    return {name, image.width(), image.height(), hash.result().toHex().left(HashDigits).toStdString()};
}

RunInputs runInputs(const SearchConfiguration &configuration, bool robust, ImageIdentity picture,
                    ImageIdentity templ)
{
    RunInputs inputs;
    inputs.measure = configuration.measure == FitnessMeasure::Correlation ? "ncc" : "sad";
    inputs.preset = robust ? "robust" : "none";
    for (const auto &[name, on] : componentsOf(configuration.correlation)) {
        if (on)
            inputs.components += (inputs.components.empty() ? "" : ";") + std::string(name);
    }
    if (inputs.components.empty())
        inputs.components = "none";
    inputs.picture = std::move(picture);
    inputs.templ = std::move(templ);
    return inputs;
}

std::string inputsDifference(const RunInputs &run, const RunInputs &first)
{
    if (run.measure != first.measure)
        return "the measure " + run.measure + ", not " + first.measure;
    if (run.preset != first.preset)
        return "the preset " + run.preset + ", not " + first.preset;
    if (run.components != first.components)
        return "the components " + run.components + ", not " + first.components;
    if (std::string picture = imageDifference("picture", run.picture, first.picture); !picture.empty())
        return picture;
    return imageDifference("template", run.templ, first.templ);
}

std::string runInputsFields(const RunInputs *inputs)
{
    if (inputs == nullptr)
        return std::string(RunInputsColumnCount - 1, ',');
    return inputs->measure + ',' + inputs->preset + ',' + inputs->components + ',' + escaped(inputs->picture.name)
        + ',' + sizeText(inputs->picture) + ',' + inputs->picture.hash + ',' + escaped(inputs->templ.name) + ','
        + sizeText(inputs->templ) + ',' + inputs->templ.hash;
}

bool readRunInputs(const std::vector<std::string> &fields, std::size_t at,
                   const std::shared_ptr<const RunInputs> &previous, std::shared_ptr<const RunInputs> &inputs)
{
    inputs.reset();
    bool allEmpty = true;
    for (std::size_t i = at; i < at + RunInputsColumnCount; ++i)
        allEmpty = allEmpty && fields[i].empty();
    if (allEmpty)
        return true;
    RunInputs read;
    read.measure = fields[at];
    read.preset = fields[at + 1];
    read.components = fields[at + 2];
    if ((read.measure != "sad" && read.measure != "ncc") || (read.preset != "robust" && read.preset != "none")
        || !readComponents(read.components) || !readImage(fields, at + 3, read.picture)
        || !readImage(fields, at + 6, read.templ))
        return false;
    inputs = previous && *previous == read ? previous : std::make_shared<const RunInputs>(std::move(read));
    return true;
}
