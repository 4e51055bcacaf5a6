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
// template too small to shrink, and with the correlation a flat template.
std::vector<std::string> inputWarnings(const CliOptions &options, const QImage &picture, const QImage &templ);

// "colour, made gray as ..." for a colour image read from a file; empty for
// a gray one, whose levels are used as they are.
std::string grayConversionNote(const QImage &image);
