#include "PictureFiles.h"

#include "ExportedResult.h"
#include "ImageFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

struct ReadFile {
    QImage image;
    QString problem;
};

ReadFile readFile(const QString &path, ImageRole role)
{
    const QString what = role == ImageRole::Picture ? QStringLiteral("picture") : QStringLiteral("template");
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return {{}, QStringLiteral("Cannot open the %1 %2:\nit is not a regular file").arg(what, name)};
    const ImageFileResult file = readImageFile(QFile::encodeName(path).toStdString(), role);
    if (file.image.isNull())
        return {{}, QStringLiteral("Cannot open the %1 %2:\n%3").arg(what, name, QString::fromStdString(file.error))};
    return {file.image, {}};
}

QString tooLarge(const QString &path, QSize templ, QSize picture)
{
    return QStringLiteral("Cannot use %1: the template (%2 \u00d7 %3) is larger than the picture (%4 \u00d7 %5), "
                          "so it cannot be found in it.")
        .arg(QFileInfo(path).fileName())
        .arg(templ.width())
        .arg(templ.height())
        .arg(picture.width())
        .arg(picture.height());
}

} // namespace

OpenedPictures openPictures(const SearchedPictures &current, const QString &picturePath, const QString &templatePath)
{
    OpenedPictures opened{current, false, {}};
    SearchedPictures &next = opened.pictures;
    if (!picturePath.isEmpty()) {
        const ReadFile file = readFile(picturePath, ImageRole::Picture);
        if (file.image.isNull()) {
            opened.problems << file.problem;
        } else {
            next.picture = file.image;
            next.pictureColour = !file.image.allGray();
            next.picturePath = picturePath;
            opened.changed = true;
        }
    }
    bool templateRead = false;
    if (!templatePath.isEmpty()) {
        const ReadFile file = readFile(templatePath, ImageRole::Template);
        templateRead = !file.image.isNull();
        if (!templateRead) {
            opened.problems << file.problem;
        } else {
            next.templ = file.image;
            next.templateColour = !file.image.allGray();
            opened.changed = true;
        }
    }
    // A placement must put the whole template inside the picture.
    const QSize templ = next.templ.size();
    if (opened.changed && (templ.width() > next.picture.width() || templ.height() > next.picture.height())) {
        opened.problems << tooLarge(templateRead ? templatePath : picturePath, templ, next.picture.size());
        opened.pictures = current;
        opened.changed = false;
    }
    return opened;
}
