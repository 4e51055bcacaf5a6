// InvariantFitness's picture: the planes it samples (gray, or one a colour
// channel), shared by copies, and the copies that read them blurred within
// a window.
#include "InvariantFitness.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The weights of a Gaussian of `sigma` at the offsets -radius .. radius
// (radius 3 sigma, rounded up), summing to 1.
std::vector<double> GaussianWeights(double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> weights;
    double total = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        weights.push_back(std::exp(-k * k / (2.0 * sigma * sigma)));
        total += weights.back();
    }
    for (double &weight : weights)
        weight /= total;
    return weights;
}

} // namespace

void InvariantFitness::repeatLastColumnAndRow(std::vector<double> &levels) const
{
    if (picWidth <= 0 || picHeight <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    for (int channel = 0; channel < channelCount; ++channel) {
        double *levelsOfChannel = levels.data() + static_cast<std::size_t>(channel) * planeSize();
        for (int y = 0; y < picHeight; ++y) {
            double *row = levelsOfChannel + static_cast<std::size_t>(y) * stride;
            row[picWidth] = row[picWidth - 1];
        }
        std::copy_n(levelsOfChannel + static_cast<std::size_t>(picHeight - 1) * stride, stride,
                    levelsOfChannel + static_cast<std::size_t>(picHeight) * stride);
    }
}

InvariantFitness InvariantFitness::withPictureBlurred(double sigma, PixelSpan columns, PixelSpan rows) const
{
    InvariantFitness blurred = *this;
    if (sigma <= 0.0)
        return blurred;
    std::vector<double> levels = *plane;
    if (blurWithin(levels, sigma, columns, rows))
        blurred.readPlane(std::make_shared<const std::vector<double>>(std::move(levels)));
    return blurred;
}

void InvariantFitness::forEachPictureBlur(std::span<const double> sigmas, PixelSpan columns, PixelSpan rows,
                                          const std::function<void(double, InvariantFitness &)> &use,
                                          const StopRequest &stop) const
{
    InvariantFitness blurred = *this;
    const auto levels = std::make_shared<std::vector<double>>(*plane);
    blurred.readPlane(levels);
    for (const double sigma : sigmas) {
        if (stop.requested())
            return;
        // Outside the window the shared picture stays this one's throughout.
        blurWithin(*levels, sigma, columns, rows);
        use(sigma, blurred);
    }
}

void InvariantFitness::readPlane(std::shared_ptr<const std::vector<double>> levels)
{
    plane = std::move(levels);
    for (InvariantFitness &shrunk : shrunkTemplates)
        shrunk.plane = plane;
}

bool InvariantFitness::blurWithin(std::vector<double> &levels, double sigma, PixelSpan columns, PixelSpan rows) const
{
    const PixelSpan clippedColumns{std::max(columns.first, 0), std::min(columns.end, picWidth)};
    const PixelSpan clippedRows{std::max(rows.first, 0), std::min(rows.end, picHeight)};
    if (clippedColumns.first >= clippedColumns.end || clippedRows.first >= clippedRows.end)
        return false;
    for (int channel = 0; channel < channelCount; ++channel) {
        const std::size_t offset = static_cast<std::size_t>(channel) * planeSize();
        blurPlaneWithin(levels.data() + offset, plane->data() + offset, sigma, clippedColumns, clippedRows);
    }
    repeatLastColumnAndRow(levels);
    return sigma > 0.0;
}

void InvariantFitness::blurPlaneWithin(double *levels, const double *sharp, double sigma, PixelSpan columns,
                                       PixelSpan rows) const
{
    const int x0 = columns.first;
    const int x1 = columns.end;
    const int y0 = rows.first;
    const int y1 = rows.end;
    const std::size_t stride = static_cast<std::size_t>(picWidth) + 1;
    const auto pixel = [stride](int x, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    };
    if (sigma <= 0.0) {
        for (int y = y0; y < y1; ++y)
            std::copy(sharp + pixel(x0, y), sharp + pixel(x1, y), levels + pixel(x0, y));
        return;
    }
    const std::vector<double> weights = GaussianWeights(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    // Along the rows first, on every row that the pass down the columns reads.
    const int readFirst = std::max(y0 - radius, 0);
    const int readEnd = std::min(y1 + radius, picHeight);
    const std::size_t width = static_cast<std::size_t>(x1 - x0);
    std::vector<double> across(width * static_cast<std::size_t>(readEnd - readFirst));
    const auto acrossAt = [&](int x, int y) -> double & {
        return across[static_cast<std::size_t>(y - readFirst) * width + static_cast<std::size_t>(x - x0)];
    };
    for (int y = readFirst; y < readEnd; ++y)
        for (int x = x0; x < x1; ++x) {
            double sum = 0.0;
            for (int k = -radius; k <= radius; ++k)
                sum += weights[static_cast<std::size_t>(k + radius)]
                     * sharp[pixel(std::clamp(x + k, 0, picWidth - 1), y)];
            acrossAt(x, y) = sum;
        }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double sum = 0.0;
            for (int k = -radius; k <= radius; ++k)
                sum += weights[static_cast<std::size_t>(k + radius)] * acrossAt(x, std::clamp(y + k, 0, picHeight - 1));
            levels[pixel(x, y)] = sum;
        }
}
