// What the runs of a results file measured besides their setting: the
// measure, the preset and its components, and the picture and template
// searched. Runs that differ in any of these cannot be compared, so a
// results file keeps them beside every run and merge checks them.
#pragma once

#include "SearchConfiguration.h"

#include <QImage>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImageIdentity {
    std::string name; // as given on the command line; empty for the stored picture or template
    int width = 0;
    int height = 0;
    std::string hash; // 16 hexadecimal digits of the BLAKE2b-256 hash of its format and pixels

    friend bool operator==(const ImageIdentity &, const ImageIdentity &) = default;
};

struct RunInputs {
    std::string measure;    // "sad" or "ncc", as --fitness names them
    std::string preset;     // "robust" or "none"
    std::string components; // the correlation's parts switched on, joined by ';', or "none"
    ImageIdentity picture;
    ImageIdentity templ;

    friend bool operator==(const RunInputs &, const RunInputs &) = default;
};

// The identity of an image as the search read it.
ImageIdentity imageIdentity(const std::string &name, const QImage &image);
// The inputs of runs with this configuration (its measure and components) on these images.
RunInputs runInputs(const SearchConfiguration &configuration, bool robust, ImageIdentity picture,
                    ImageIdentity templ);

// Where two runs' inputs differ so that they cannot be compared, as "the
// measure ncc, not sad"; empty when they compare. The names are not
// compared: the same picture may lie in another folder on another machine.
std::string inputsDifference(const RunInputs &run, const RunInputs &first);

// The columns of the inputs in a results file, in their order.
inline constexpr const char *RunInputsColumns =
    "measure,preset,components,picture,picture_size,picture_hash,template,template_size,template_hash";
inline constexpr int RunInputsColumnCount = 9;

// The fields of `inputs` joined by ',', names escaped so that they hold no
// separator; without inputs, the fields empty.
std::string runInputsFields(const RunInputs *inputs);
// Reads the fields from `at` in `fields`: all empty gives no inputs.
// `previous` is returned again when equal, so that the runs of one file share one copy.
// False for fields the program does not write.
bool readRunInputs(const std::vector<std::string> &fields, std::size_t at,
                   const std::shared_ptr<const RunInputs> &previous, std::shared_ptr<const RunInputs> &inputs);
