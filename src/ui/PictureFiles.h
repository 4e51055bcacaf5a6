// The picture and template the window searches, as files read anew: each
// read before either is used, a file that cannot be read keeping what it
// would have replaced, and a template larger than the picture refused.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

struct SearchedPictures {
    QImage picture;
    QImage templ;
    // Whether each file holds colour, for its note (grayConversionNote);
    // false for the stored pictures, of which nothing is noted.
    bool pictureColour = false;
    bool templateColour = false;
    // The picture's file; empty for the stored picture.
    QString picturePath;
};

struct OpenedPictures {
    // What to search from now on; equal to what was searched when nothing changes.
    SearchedPictures pictures;
    bool changed = false;
    // One message for each file that cannot be read or used, naming it.
    QStringList problems;
};

// An empty path keeps its picture. A path that is not a regular file (a
// FIFO, a device) is refused before it is opened: reading one could wait
// for ever on the window's thread.
OpenedPictures openPictures(const SearchedPictures &current, const QString &picturePath, const QString &templatePath);
