/*
 * Checks the form's small widgets one at a time, each in a bare QWidget or with no parent at all
 * instead of in the main window. The focus tests count calls of the field's onExit callback, first
 * with focus events sent by hand, then with real windows taking the activation from each other.
 * The other tests read back starting values, sizes and rendered pixels. A control made with new
 * belongs to the window declared before it, which deletes it when the test ends.
 */
#include "FormControls.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One focus reason and whether it must raise exactly one exit; where leaves is false, none may be
// raised.
struct FocusCase {
    Qt::FocusReason reason;
    bool leaves;
};

class EditFieldExit : public ::testing::TestWithParam<FocusCase> {};

TEST_P(EditFieldExit, IsRaisedOnlyWhenTheFocusMovesToAnotherControl)
{
    QWidget window;
    auto *field = new EditField(QStringLiteral("12"), 12, &window);
    int exits = 0;
    field->onExit = [&](EditField *sender) {
        EXPECT_EQ(sender, field);
        ++exits;
    };
    // The event goes straight to the field, so no window has to be shown and a reason that is
    // awkward to provoke, such as the menu bar's, needs no menu bar.
    QFocusEvent focusOut(QEvent::FocusOut, GetParam().reason);
    QApplication::sendEvent(field, &focusOut);
    EXPECT_EQ(exits, GetParam().leaves ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Reasons, EditFieldExit,
                         ::testing::Values(FocusCase{Qt::TabFocusReason, true}, FocusCase{Qt::BacktabFocusReason, true},
                                           FocusCase{Qt::MouseFocusReason, true},
                                           FocusCase{Qt::ShortcutFocusReason, true},
                                           FocusCase{Qt::OtherFocusReason, true},
                                           FocusCase{Qt::ActiveWindowFocusReason, false},
                                           FocusCase{Qt::PopupFocusReason, false},
                                           FocusCase{Qt::MenuBarFocusReason, false}));

TEST(EditField, SwitchingToAnotherWindowAndBackIsNoExit)
{
    QWidget window;
    auto *field = new EditField(QStringLiteral("12"), 12, &window);
    // Made after the first field and therefore next in the tab order, which the Tab press at the
    // end relies on.
    auto *other = new EditField(QStringLiteral("34"), 34, &window);
    other->move(0, 40);
    int exits = 0;
    field->onExit = [&](EditField *) { ++exits; };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    QWidget elsewhere;
    // Activating a second window takes the focus away from the field without moving it to another
    // control of its own window.
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(exits, 0);

    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST(EditField, StartsWithTheValueAsWorkingValueAndFallback)
{
    EditField field(QStringLiteral("0.8"), 80, nullptr);
    EXPECT_EQ(field.text(), "0.8");
    EXPECT_EQ(field.Tag, 80);
    EXPECT_EQ(field.HelpContext, 80);
}

TEST(DrawingSurface, RepaintCallsThePaintHandlerBeforeItReturns)
{
    QWidget window;
    auto *surface = new DrawingSurface(&window);
    surface->setGeometry(3, 4, 20, 10);
    surface->setOpaque(true);
    QSize painted;
    surface->onPaint = [&](QPainter &canvas) { painted = QSize(canvas.device()->width(), canvas.device()->height()); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing the window has already painted the surface, so the size is cleared; only a paint
    // made inside repaint() can set it to 20 x 10 again.
    painted = QSize();
    surface->repaint();
    EXPECT_EQ(painted, QSize(20, 10));
    EXPECT_TRUE(surface->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(TextLabel, FollowsItsTextInSize)
{
    QWidget window;
    auto *label = new TextLabel(QStringLiteral("LblGeneration"), &window);
    // The first text's width is the yardstick: the longer caption must exceed it and the shorter
    // one fall below it.
    const int designedWidth = label->width();
    label->setCaption(QStringLiteral("Please Wait..."));
    EXPECT_EQ(label->size(), label->sizeHint());
    label->setCaption(QStringLiteral("generation1000"));
    EXPECT_GT(label->width(), designedWidth);
    label->setCaption(QStringLiteral("0.9"));
    EXPECT_LT(label->width(), designedWidth);
    EXPECT_EQ(label->size(), label->sizeHint());
    // Shown as typed, never as markup.
    label->setCaption(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(PictureControl, TakesTheSizeOfItsPictureAndShowsIt)
{
    QWidget window;
    auto *picture = new PictureControl(&window);
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    // The odd pixel sits in the last column and row, so a picture shifted, scaled or cut short
    // fails the check.
    image.setPixel(6, 4, qRgb(200, 100, 0));
    picture->setPicture(image);
    EXPECT_EQ(picture->size(), QSize(7, 5));
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(6, 4), qRgb(200, 100, 0));
}

} // namespace
