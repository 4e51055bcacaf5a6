// What the command line says about its inputs beyond what it was asked: the
// pictures and options it takes but that may not do what a user expects,
// and how a colour picture became gray.
#pragma once

#include "CliOptions.h"

#include <QImage>

#include <string>
#include <vector>

// One line each, without the program's name: a template larger than the
// picture (every placement then lies partly outside it, yet the search is
// allowed), --mask with nothing masked, --pyramid or --candidates with a
// template too small to shrink, with the correlation a flat template (in
// the channels it reads), and --colour on a picture or template without
// colour, which is then searched gray.
std::vector<std::string> inputWarnings(const CliOptions &options, const QImage &picture, const QImage &templ);
