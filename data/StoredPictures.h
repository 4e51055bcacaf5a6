// The picture that is searched and the template, compiled into the program.
#pragma once

#include <QImage>

QImage StoredPicture();
QImage StoredTemplate();
