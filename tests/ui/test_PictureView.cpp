/*
 * Drives a shown PictureView with synthetic wheel and mouse events and checks what it draws and
 * reports against its own view transform. The fixture shows a picture of coloured blocks in a 400
 * x 300 view, and the numbers in the tests follow from these two sizes. Events are sent directly,
 * so the view has handled them when a helper returns, and the tests then grab the view and compare
 * pixels. Qt warnings raised between the start of SetUp and the view's destruction fail the test.
 */
#include "PictureView.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Even, so that a block's centre is a whole pixel: the first is at 0.5 * 8 = 4, and rounding it to
// a QPoint changes nothing.
constexpr int Block = 8;

// Blocks of Block x Block pixels, each of its own colour, so that a sample
// at a block's centre is unambiguous at any zoom that keeps blocks wider
// than a view pixel.
QImage blockPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // 9 and 13 share no factor with 200, so the colours repeat only after 200 columns or rows.
    // Blue stays at 90 and the other channels below 240, which lets tests find blue outlines and
    // white labels by colour.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(40 + (x / Block) * 9 % 200, 40 + (y / Block) * 13 % 200, 90));
    return image;
}

// Qt reports 120 units of angle for one notch of a usual wheel. Positive notches zoom in, by a
// factor of 1.25 each.
void wheel(QWidget *widget, QPointF at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// buttons is the state after the event, which is why a release passes NoButton while the button
// that caused it is still the left one.
void mouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Moves in two steps, by way of the midpoint: from (200, 150) to (130, 190) the first move goes to
// (165, 170).
void drag(QWidget *widget, QPointF from, QPointF to)
{
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, (from + to) / 2.0, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Press and release at one point with no move between them, which is what sets a click apart from
// a drag.
void click(QWidget *widget, QPointF at)
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

class View : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the view exists, so that warnings from its construction count as this
        // test's.
        qtWarnings().clear();
        view = std::make_unique<PictureView>(nullptr);
        view->resize(400, 300);
        view->setLegendVisible(false);
        view->setPicture(picture);
        view->show();
        // A fatal failure here keeps the test body from running, so no test grabs a view that was
        // not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        // The view goes first, so that warnings from its destructor are still caught by the check
        // below.
        view.reset();
        EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join(QLatin1Char('\n')).toStdString();
    }

    // Every block centre that lies inside the view shows its block's colour
    // where the view's transform puts it; returns how many were checked.
    int checkAlignment(const std::string &step)
    {
        // Brought to the picture's own format, so that the pixel values can be compared directly.
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const ViewTransform &t = view->viewTransform();
        int checked = 0;
        for (int by = 0; by < picture.height() / Block; ++by) {
            for (int bx = 0; bx < picture.width() / Block; ++bx) {
                const QPointF centre((bx + 0.5) * Block, (by + 0.5) * Block);
                const QPointF at = t.toView(centre);
                const QPointF back = t.toPicture(at);
                EXPECT_NEAR(back.x(), centre.x(), 1e-9) << step;
                EXPECT_NEAR(back.y(), centre.y(), 1e-9) << step;
                const QPoint pixel = at.toPoint();
                // Blocks outside the view are skipped after their round trip was checked. If none
                // were inside, no colour would be compared, so callers also test the returned
                // count.
                if (!QRect(QPoint(0, 0), shown.size()).contains(pixel))
                    continue;
                ++checked;
                EXPECT_EQ(shown.pixel(pixel), picture.pixel(centre.toPoint()))
                    << step << ": block " << bx << "," << by << " at view " << pixel.x() << "," << pixel.y();
            }
        }
        return checked;
    }

    const QImage picture = blockPicture({320, 160});
    std::unique_ptr<PictureView> view;
};

struct ViewStep {
    const char *name;
    std::function<void(PictureView *)> act;
};

TEST_F(View, ZoomAndPanKeepTheDrawingAlignedWithThePicture)
{
    // The steps build on each other: each one starts from the zoom and position the one before it
    // left, so their order is part of the test.
    const std::vector<ViewStep> steps = {
        {"fit", [](PictureView *v) { v->fitPicture(); }},
        {"wheel in about a corner", [](PictureView *v) { wheel(v, {30, 40}, 3); }},
        {"drag", [](PictureView *v) { drag(v, {200, 150}, {130, 190}); }},
        {"wheel out", [](PictureView *v) { wheel(v, {310, 220}, -2); }},
        {"actual size", [](PictureView *v) { v->showActualSize(); }},
        {"zoom in twice", [](PictureView *v) { v->zoomIn(); v->zoomIn(); }},
        {"drag back", [](PictureView *v) { drag(v, {100, 100}, {260, 20}); }},
        {"zoom out", [](PictureView *v) { v->zoomOut(); }},
    };
    for (const ViewStep &step : steps) {
        step.act(view.get());
        EXPECT_GT(checkAlignment(step.name), 4) << step.name << ": some of the picture stays in view";
    }
}

TEST_F(View, WheelKeepsThePicturePointUnderTheCursor)
{
    for (const auto &[at, notches] : {std::pair{QPointF(37, 211), 4}, std::pair{QPointF(390, 5), -3},
                                      std::pair{QPointF(200, 150), 1}}) {
        const double zoomBefore = view->viewTransform().zoom();
        // Taken with the transform from before the wheel; mapped back with the new one it has to
        // land on the cursor again.
        const QPointF under = view->viewTransform().toPicture(at);
        wheel(view.get(), at, notches);
        // The zooms carry over between rounds: from the fitted 1.25, four notches give 1.25^5,
        // three back 1.25^2 and one more 1.25^3.
        EXPECT_NEAR(view->viewTransform().zoom(), zoomBefore * std::pow(1.25, notches), 1e-12);
        const QPointF after = view->viewTransform().toView(under);
        EXPECT_NEAR(after.x(), at.x(), 1e-9);
        EXPECT_NEAR(after.y(), at.y(), 1e-9);
    }
    EXPECT_FALSE(view->isFitting());
    view->fitPicture();
    // The whole picture, as wide as the view: 320 x 160 in 400 x 300.
    EXPECT_EQ(view->viewTransform().zoom(), 1.25);
    // At zoom 1.25 the picture is 160 * 1.25 = 200 high, which leaves 50 of the 300 rows above it
    // and 50 below.
    EXPECT_EQ(view->viewTransform().toView({0, 0}), QPointF(0, 50));
}

// A mark of a 16 x 10 template, not turned unless said.
PlacementMark markAt(double x, double y, double scale, double angle, QColor colour, const char *name)
{
    return {{x, y, scale, angle}, 0.9, colour, true, QString::fromLatin1(name), QString()};
}

TEST_F(View, OutlinesKeepTheirWidthOnTheScreenAtEveryZoom)
{
    view->setMarks({markAt(100, 40, 1.0, 0.0, Qt::blue, "Answer")}, QSize(120, 80));
    // The unturned mark has its top-left corner at (100, 40) and is 80 high, so its left edge runs
    // from y 40 to 120.
    const QPointF edgeInPicture(100, 80); // the middle of the left edge
    for (const int notches : {-6, 0, 8, 15}) {
        // Starts each round from the fitted zoom, so that the notches do not add up: the zooms run
        // from 1.25^-5, about 0.33, to 1.25^16, about 35.5.
        view->fitPicture();
        // About the edge, which stays where it is in the view.
        const QPointF edge = view->viewTransform().toView(edgeInPicture);
        wheel(view.get(), edge, notches);
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Across the edge, along its row: the pixels that are mostly the outline's blue.
        int width = 0;
        const int row = static_cast<int>(edge.y());
        for (int x = static_cast<int>(edge.x()) - 8; x <= static_cast<int>(edge.x()) + 8; ++x) {
            const QColor c = QColor::fromRgb(shown.pixel(x, row));
            width += c.blue() > 160 && c.red() < 100 && c.green() < 100;
        }
        // Two to four pixels leave room for smoothing. A width that grew with the zoom could not
        // stay within these limits, as the largest zoom is over 100 times the smallest.
        EXPECT_GE(width, 2) << "zoom " << view->viewTransform().zoom();
        EXPECT_LE(width, 4) << "zoom " << view->viewTransform().zoom();
    }
}

// Labels are drawn white in a frame of the mark's colour; the block picture
// has no white pixel. A label near the right edge moves left to stay whole.
TEST_F(View, ALabelNearTheRightEdgeStaysWholeInTheView)
{
    // At the fitted zoom of 1.25 the mark starts at 290 * 1.25 = 362.5, which leaves the long
    // label under 40 pixels before the right edge.
    PlacementMark answer = markAt(290, 100, 1.0, 0.0, Qt::blue, "Answer");
    answer.label = QStringLiteral("answer 0.99846, present, confidence 0.96");
    view->setMarks({answer}, QSize(24, 24));
    view->fitPicture();
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int rightmostWhite = -1;
    int whiteRow = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) == qRgb(255, 255, 255) && x > rightmostWhite) {
                rightmostWhite = x;
                whiteRow = y;
            }
    ASSERT_GE(rightmostWhite, 0) << "no label drawn";
    // Also keeps the next line inside the image, as it reads one pixel further right.
    ASSERT_LT(rightmostWhite + 1, shown.width()) << "the label runs off the right edge";
    const QColor frame = QColor::fromRgb(shown.pixel(rightmostWhite + 1, whiteRow));
    EXPECT_GT(frame.blue(), 160) << "the label's frame, right of its white box";
}

TEST_F(View, AClickReportsTheOutlineUnderItAndADragDoesNot)
{
    view->setMarks({markAt(20, 20, 1.0, 0.0, Qt::yellow, "First"), markAt(150, 60, 2.0, 10.0, Qt::blue, "Second"),
                    markAt(158, 64, 1.0, 0.0, Qt::red, "Inside the second")},
                   QSize(16, 10));
    std::vector<QString> reported;
    view->onMarkClicked = [&](const PlacementMark &mark) { reported.push_back(mark.name); };

    // Reads the transform at the time of the call, so the point stays right after a wheel or a
    // pan. The small offset makes the click land beside the line rather than exactly on it.
    const auto edgeOf = [&](std::size_t index) {
        const QPolygonF outline = view->viewTransform().transform().map(
            MarkOutline(view->marks()[index].placement, QSize(16, 10)));
        return (outline[0] + outline[1]) / 2.0 + QPointF(1.5, 0.5); // near the middle of one edge
    };
    for (const int notches : {0, 5, -2}) {
        // Notches add up over the rounds: the clicks are made at 0, 5 and then 3 notches from the
        // start.
        wheel(view.get(), {200, 120}, notches);
        reported.clear();
        click(view.get(), edgeOf(0));
        click(view.get(), edgeOf(1));
        click(view.get(), edgeOf(2));
        // Inside the second, away from every edge: the one drawn on top holding it.
        const QPointF insideSecond = view->viewTransform().toView({149, 62});
        click(view.get(), insideSecond);
        // Outside the three marks, so five clicks give four names.
        click(view.get(), view->viewTransform().toView({300, 150}));
        EXPECT_EQ(reported, (std::vector<QString>{"First", "Second", "Inside the second", "Second"}))
            << "after " << notches << " notches";
    }
    reported.clear();
    // Starts where a click has just reported the second mark, so the silence is due to the
    // movement and not to the place.
    drag(view.get(), edgeOf(1), edgeOf(1) + QPointF(30, 30));
    EXPECT_TRUE(reported.empty()) << "a drag pans and reports nothing";
}

} // namespace

// The view's centre is (200, 150), and a third of its height of 300 is 100, which the longer side
// of the turned outline's bounding box has to match.
TEST_F(View, ZoomToBestCentresTheEmphasisedOutlineAtAThirdOfTheView)
{
    PlacementMark plain = markAt(10, 10, 1.0, 0.0, Qt::red, "Plain");
    // A mark that is not emphasised must not influence the result: were it included, the centre
    // would shift towards (10, 10).
    plain.emphasised = false;
    view->setMarks({markAt(250, 100, 1.5, 8.0, Qt::blue, "Best"), plain}, QSize(16, 10));
    view->zoomToEmphasised();
    const QRectF shown = view->viewTransform()
                             .transform()
                             .map(MarkOutline(view->marks()[0].placement, QSize(16, 10)))
                             .boundingRect();
    EXPECT_NEAR(shown.center().x(), 200.0, 1e-9);
    EXPECT_NEAR(shown.center().y(), 150.0, 1e-9);
    EXPECT_NEAR(std::max(shown.width(), shown.height()), 100.0, 1e-9);
    EXPECT_FALSE(view->isFitting());
    EXPECT_GT(checkAlignment("zoom to best"), 4);

    // Without an emphasised outline nothing moves.
    view->fitPicture();
    view->setMarks({plain}, QSize(16, 10));
    view->zoomToEmphasised();
    EXPECT_TRUE(view->isFitting());
}
