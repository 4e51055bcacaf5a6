#include "ArrayImage.h"

#include "EightBitChannels.h"

#include "ImgHolder.h"

#include <QRgba64>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace py = pybind11;

namespace {

std::string shapeText(const py::array &array)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
    return text + (array.ndim() == 1 ? ",)" : ")");
}

// The channels of each pixel: 1, 3 or 4; raises for any other shape.
int channelsOf(const py::array &array, const char *name)
{
    const int channels = array.ndim() == 3 ? static_cast<int>(array.shape(2)) : array.ndim() == 2 ? 1 : 0;
    if (channels != 1 && channels != 3 && channels != 4)
        throw py::value_error(std::string(name) + ": an array of shape " + shapeText(array)
                              + " is not H x W gray, H x W x 3 colour or H x W x 4 colour with alpha");
    return channels;
}

void checkSize(const py::array &array, const char *name, ImageRole role)
{
    // Past an int's range the size only needs to be refused, not told exactly.
    auto side = [&](int axis) { return static_cast<int>(std::min<py::ssize_t>(array.shape(axis), INT_MAX)); };
    if (const std::string error = imageSizeError(QSize(side(1), side(0)), role); !error.empty())
        throw py::value_error(std::string(name) + ": " + error);
}

// Qt's formats for what its PNG decoder gives at each depth and channel count.
QImage::Format formatFor(int channels, bool sixteenBits)
{
    if (sixteenBits)
        return channels == 1 ? QImage::Format_Grayscale16
            : channels == 3  ? QImage::Format_RGBX64
                             : QImage::Format_RGBA64;
    return channels == 1 ? QImage::Format_Grayscale8 : channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

template <class Channel, class Stored>
void fillRows(const Channel *data, int channels, QImage &image, Stored (*pixel)(const Channel *, int))
{
    const qsizetype rowLength = static_cast<qsizetype>(image.width()) * channels;
    for (int y = 0; y < image.height(); ++y) {
        const Channel *in = data + y * rowLength;
        auto *out = reinterpret_cast<Stored *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = pixel(in + x * channels, channels);
    }
}

template <class Channel>
QImage imageOf(const py::array &array, int channels)
{
    // A view with other strides or byte order is copied into rows first.
    const auto rows = py::array_t<Channel, py::array::c_style>::ensure(array);
    if (!rows)
        throw py::error_already_set();
    const bool sixteenBits = sizeof(Channel) == 2;
    QImage image(static_cast<int>(array.shape(1)), static_cast<int>(array.shape(0)), formatFor(channels, sixteenBits));
    if (image.isNull())
        throw std::bad_alloc();
    const Channel *data = rows.data();
    if constexpr (sizeof(Channel) == 1) {
        if (channels == 1)
            fillRows<Channel, uchar>(data, 1, image, [](const Channel *p, int) -> uchar { return p[0]; });
        else
            fillRows<Channel, QRgb>(data, channels, image, [](const Channel *p, int n) {
                return qRgba(p[0], p[1], p[2], n == 4 ? p[3] : 255);
            });
    } else {
        if (channels == 1)
            fillRows<Channel, quint16>(data, 1, image, [](const Channel *p, int) -> quint16 { return p[0]; });
        else
            fillRows<Channel, QRgba64>(data, channels, image, [](const Channel *p, int n) {
                return QRgba64::fromRgba64(p[0], p[1], p[2], n == 4 ? p[3] : 65535);
            });
    }
    return image;
}

// What turns the usual mistakes into an array: an image object of Pillow
// (or anything else NumPy reads as an array) and a file's name.
std::string notArrayHint(const py::handle &object)
{
    if (py::hasattr(object, "__array_interface__") || py::hasattr(object, "__array__"))
        return " (numpy.asarray makes one of it)";
    if (py::isinstance<py::str>(object) || py::hasattr(object, "__fspath__"))
        return " (a file's name: read it first, as numpy.asarray(PIL.Image.open(name)))";
    return {};
}

} // namespace

QImage imageFromArray(const py::handle &object, const char *name, ImageRole role)
{
    if (!py::isinstance<py::array>(object))
        throw py::type_error(std::string(name) + ": takes a NumPy array, not "
                             + std::string(py::str(py::type::of(object).attr("__name__"))) + notArrayHint(object));
    const auto array = py::reinterpret_borrow<py::array>(object);
    const py::dtype type = array.dtype();
    if (type.kind() != 'u' || (type.itemsize() != 1 && type.itemsize() != 2))
        throw py::type_error(std::string(name) + ": an array of " + type.attr("name").cast<std::string>()
                             + " is neither uint8 nor uint16 (convert it with astype, scaled to that range)");
    const int channels = channelsOf(array, name);
    checkSize(array, name, role);
    // Brought to 8 bits a channel as the image reader brings a decoded file,
    // so that an array and the same pixels in a file give the same gray levels.
    return withEightBitChannels(type.itemsize() == 1 ? imageOf<std::uint8_t>(array, channels)
                                                     : imageOf<std::uint16_t>(array, channels));
}

py::array_t<std::uint8_t> grayLevels(const QImage &image)
{
    TImageHolder holder;
    holder.SetPicture(image);
    py::array_t<std::uint8_t> levels({image.height(), image.width()});
    auto out = levels.mutable_unchecked<2>();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *darkness = holder.FGrayPicture.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out(y, x) = static_cast<std::uint8_t>(255 - darkness[x]);
    }
    return levels;
}
