/*
 * Loads both images from the program's Qt resources on each call.
 */
#include "StoredPictures.h"

QImage StoredPicture()
{
    return QImage(QStringLiteral(":/pictures/picture.bmp"));
}

QImage StoredTemplate()
{
    return QImage(QStringLiteral(":/pictures/template.bmp"));
}
