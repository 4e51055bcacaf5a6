/*
 * Tests the main window of a genetic template search: its layout, its parameter fields, the
 * control of a run and what the drawing surface shows. The fixture starts the window with a fixed
 * seed, so a run can be compared with a search replayed from the same seed without a window. A
 * click on Button1 returns when the run has ended; what happens in between is seen through
 * PaintLog, which records paints and can act on them. The display tests overwrite the individuals
 * of the window's population and then read pixels from a grab of the surface.
 */
#include "Unit1.h"

#include "ImgHolder.h"
#include "PlacementGenome.h"
#include "SeededWindowTest.h"
#include "SimpleGaCore.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Designed positions do not include the border, so tests add it to x and y before comparing with
// the window's coordinates.
constexpr int BorderWidth = 5;
// 32 * 32 pixels * 255: a fitness is 1 - k / FitnessDivisor for a whole k.
constexpr double FitnessDivisor = 261120.0;

// Gives a reference into the population the window itself draws and breeds from, so writing to it
// changes what the next paint shows. An index at or past Count() makes Items throw.
TGenoTypeMatch &individual(int index)
{
    return static_cast<TGenoTypeMatch &>(FormPopulation().Items(index));
}

// An upright, unscaled placement: the outline is the template's square
// with its top-left corner at (x, y).
void setPlacement(TGenoTypeMatch &genoType, double fitness, int x, int y)
{
    // The fitness is written, not computed from the placement, so a test can pair any fitness with
    // any place.
    genoType.FFitness = fitness;
    genoType.FPosX = x;
    genoType.FPosY = y;
    genoType.FScale = 1.0;
    genoType.FAngle = 0.0;
}

// Building the colour from a QRgb ignores its alpha, so the result is opaque and can be compared
// with colours made from three channels.
QColor colourAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Each paint of the watched controls, in order, with what the window showed.
class PaintLog {
public:
    // Values are copied at the time of the paint, because the window goes on changing while the
    // run lasts.
    struct Entry {
        QWidget *control;
        QString text;
        bool running;
        bool buttonsEnabled;
        int counter;
        double eliteFitness;
    };

    // Keeps a reference to the form, which therefore has to outlive the log.
    PaintLog(TForm1 &form, std::initializer_list<QWidget *> watched)
        : paints(watched, {QEvent::Paint}, [this, &form](QWidget *control) {
            // The drawing surface is not a label, so the cast gives null and its entries carry an
            // empty text.
            const auto *label = qobject_cast<QLabel *>(control);
            // buttonsEnabled is true if either button is enabled, so a false value means that both
            // are disabled.
            entries.push_back({control, label ? label->text() : QString(), form.isRunning(),
                               form.Button1->isEnabled() || form.Button2->isEnabled(), form.LblGeneration->Tag,
                               FormPopulation().Elite().Fitness()});
            if (onPaint)
                onPaint(entries.back());
        })
    {
    }

    // Called after each entry is recorded.
    std::function<void(const Entry &)> onPaint;
    // onPaint receives a reference into this vector. A later entry may move the storage, so a
    // handler should copy what it wants to keep.
    std::vector<Entry> entries;

private:
    // Declared last, so that onPaint and entries exist before the watch can call the lambda and
    // are still there when the watch is destroyed.
    EventWatch paints;
};

class MainWindow : public SeededWindowTest {
protected:
    // The drawing surface as its paint handler draws it now.
    QImage surface() const { return form->PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// ---------------------------------------------------------------- layout

TEST_F(MainWindow, ClientAreaIsFixedAtTheControlsExtentPlusBorder)
{
    // The width is 721 for the picture plus 5 on either side. The height is 216 + 32 for the
    // bottom of Image2, plus 10.
    EXPECT_EQ(form->size(), QSize(731, 258));
    EXPECT_EQ(form->minimumSize(), QSize(731, 258));
    EXPECT_EQ(form->maximumSize(), QSize(731, 258));
    EXPECT_FALSE(form->windowTitle().isEmpty());
    // The global pointer has to name the window the fixture created.
    EXPECT_EQ(Form1, form.get());
}

TEST_F(MainWindow, FixedSizeControlsSitAtTheirDesignedPlaces)
{
    struct Expected {
        QWidget *control;
        QRect designed; // relative to the border
    };
    const Expected table[] = {
        {form->Image2, {0, 216, 32, 32}},        {form->Image1, {0, 16, 721, 175}},
        {form->PaintBox1, {0, 16, 721, 175}},    {form->Button1, {144, 200, 75, 25}},
        {form->Button2, {224, 200, 75, 25}},     {form->EditPopSize, {456, 216, 41, 23}},
        {form->EditLoopSize, {512, 216, 41, 23}}, {form->EditCrossRate, {576, 216, 41, 23}},
        {form->EditMutationRate, {648, 216, 41, 23}},
    };
    // Button1, designed at (144, 200), is thus expected at (149, 205).
    for (const Expected &row : table)
        EXPECT_EQ(row.control->geometry(), row.designed.translated(BorderWidth, BorderWidth))
            << row.control->metaObject()->className();
}

TEST_F(MainWindow, LabelsSitAtTheirPlacesSizedToTheirTexts)
{
    struct Expected {
        TextLabel *control;
        const char *text;
        QRect designed; // the size is that of the text in the designed font
    };
    // LblFitness shows a fitness from the first paint on, so the labels are
    // measured on a window that is never shown.
    form.reset();
    TForm1 unshown;
    const Expected table[] = {
        {unshown.Label1, "Original Image", {0, 0, 81, 15}},  {unshown.Label8, "Template", {0, 200, 52, 15}},
        {unshown.Label2, "Max Fitness", {64, 200, 65, 15}},   {unshown.LblFitness, "LblFitness", {64, 216, 58, 15}},
        {unshown.LblGeneration, "LblGeneration", {144, 224, 78, 15}}, {unshown.Label3, "Pop.Size", {456, 200, 48, 15}},
        {unshown.Label4, "LoopSize", {512, 200, 51, 15}},     {unshown.Label5, "CrossRate", {576, 200, 60, 15}},
        {unshown.Label6, "MutationRate", {648, 200, 72, 15}},
    };
    for (const Expected &row : table) {
        const TextLabel *control = row.control;
        SCOPED_TRACE(row.text);
        EXPECT_EQ(control->text(), QString::fromLatin1(row.text));
        // Positions have to match exactly, while sizes depend on the installed font and get a
        // tolerance below.
        EXPECT_EQ(control->pos(), row.designed.topLeft() + QPoint(BorderWidth, BorderWidth));
        EXPECT_EQ(control->size(), control->sizeHint());
        // Liberation Sans has Arial's widths, but hinting and rounding differ
        // from the designing system by a few pixels.
        EXPECT_NEAR(control->width(), row.designed.width(), 3);
        EXPECT_NEAR(control->height(), row.designed.height(), 1);
    }
}

TEST_F(MainWindow, ButtonsAndFieldsShowTheirDesignedTextsInArialTwelvePixels)
{
    EXPECT_EQ(form->Button1->text(), "Exexute");
    EXPECT_EQ(form->Button2->text(), "Reset");
    EXPECT_EQ(form->font().family(), "Arial");
    EXPECT_EQ(form->font().pixelSize(), 12);
    // QFontInfo tells the size of the font actually used after matching; the check above sees just
    // the size that was asked for.
    EXPECT_EQ(QFontInfo(form->Label1->font()).pixelSize(), 12);
    EXPECT_EQ(form->Label1->font(), form->font());
}

TEST_F(MainWindow, ButtonsAndFieldsLieAboveEverythingElseInCreationOrder)
{
    // Qt keeps child widgets in stacking order, with later ones drawn over earlier ones, so the
    // order of children() can be compared directly.
    std::vector<QObject *> stacking; // bottom to top
    // A window may also own objects that are not widgets, and these have no place in the stacking.
    for (QObject *child : form->children()) {
        if (child->isWidgetType())
            stacking.push_back(child);
    }
    const std::vector<QObject *> expected = {
        form->Image2,        form->Image1,      form->PaintBox1,  form->Label1,       form->Label8,
        form->Label2,        form->LblFitness,  form->LblGeneration, form->Label3,    form->Label4,
        form->Label5,        form->Label6,      form->Button1,    form->Button2,      form->EditPopSize,
        form->EditLoopSize,  form->EditCrossRate, form->EditMutationRate,
    };
    EXPECT_EQ(stacking, expected);
    // The top row of LblGeneration is Button1's bottom row.
    EXPECT_EQ(form->childAt(BorderWidth + 150, BorderWidth + 224), form->Button1);
    // Button1 covers the rows 200 to 224 and LblGeneration starts at 224. In the shared row the
    // button wins; one row further down the label is reached.
    EXPECT_EQ(form->childAt(BorderWidth + 150, BorderWidth + 225), form->LblGeneration);
    // The drawing surface hides the picture completely.
    EXPECT_EQ(form->childAt(BorderWidth + 0, BorderWidth + 16), form->PaintBox1);
    // The last pixel of the 721 x 175 surface that starts at (0, 16): 16 + 175 - 1 = 190.
    EXPECT_EQ(form->childAt(BorderWidth + 720, BorderWidth + 190), form->PaintBox1);
}

TEST_F(MainWindow, TabMovesFromTheButtonsThroughTheFieldsAndRoundAgain)
{
    EXPECT_EQ(QApplication::focusWidget(), form->Button1);
    // Button1 has the focus at the start and is listed last, which closes the circle.
    const std::vector<QWidget *> order = {form->Button2,      form->EditPopSize,      form->EditLoopSize,
                                          form->EditCrossRate, form->EditMutationRate, form->Button1};
    for (QWidget *next : order) {
        // The key goes to whichever control has the focus now, so a wrong step shows up at the
        // control where it happens.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    for (QWidget *control : {static_cast<QWidget *>(form->Image1), static_cast<QWidget *>(form->Image2),
                             static_cast<QWidget *>(form->PaintBox1), static_cast<QWidget *>(form->LblGeneration)})
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindow, FieldsStartWithTheirWorkingValuesAndFallbacks)
{
    struct Expected {
        EditField *field;
        const char *text;
        int value;
    };
    // Tag holds the working value and HelpContext the fallback. Rates are kept in hundredths, so
    // the shown 0.8 stands beside a working value of 80.
    const Expected table[] = {
        {form->EditPopSize, "50", 50},
        {form->EditLoopSize, "300", 300},
        {form->EditCrossRate, "0.8", 80},
        {form->EditMutationRate, "0.01", 1},
    };
    for (const Expected &row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.field->text(), row.text);
        EXPECT_EQ(row.field->Tag, row.value);
        EXPECT_EQ(row.field->HelpContext, row.value);
    }
}

TEST_F(MainWindow, FieldsTakeFourCharactersAtMostAndNoInputMethod)
{
    for (EditField *field : {form->EditPopSize, form->EditLoopSize, form->EditCrossRate, form->EditMutationRate}) {
        EXPECT_EQ(field->maxLength(), 4);
        EXPECT_FALSE(field->testAttribute(Qt::WA_InputMethodEnabled));
        typeInto(field, "123456");
        // Of six typed characters the first four stay, so the largest number that can be typed is
        // 9999.
        EXPECT_EQ(field->text(), "1234");
    }
}

// ---------------------------------------------------------------- fields

struct FieldCase {
    const char *fieldName;
    // A pointer to member, because the cases are built before any window exists; the test binds it
    // to its own form.
    EditField *TForm1::*field;
    const char *typed;
    int workingValue;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << c.fieldName << " \"" << c.typed << "\"";
}

// MainWindow already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base.
class FieldRules : public MainWindow, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldRules, LeavingTheFieldSetsTheWorkingValueAndKeepsTheText)
{
    const FieldCase &c = GetParam();
    EditField *field = form.get()->*c.field;
    // Read before anything is typed, to show at the end that leaving the field does not alter the
    // fallback.
    const int fallback = field->HelpContext;
    typeInto(field, QString::fromLatin1(c.typed));
    // Stale on purpose: only the exit handler may set it.
    field->Tag = -1;
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_EQ(field->Tag, c.workingValue);
    EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
    EXPECT_EQ(field->HelpContext, fallback);
}

// Rows that expect 50, 300, 80 or 1 can be met by the fallback. Those such as "20", "999" and "5"
// show that the typed number gets through. "0.5" as a mutation rate is below 1 and so gives the
// fallback.
INSTANTIATE_TEST_SUITE_P(
    TypedTexts, FieldRules,
    ::testing::Values(FieldCase{"EditPopSize", &TForm1::EditPopSize, "0", 50},
                      FieldCase{"EditPopSize", &TForm1::EditPopSize, "-5", 50},
                      FieldCase{"EditPopSize", &TForm1::EditPopSize, "abc", 50},
                      FieldCase{"EditPopSize", &TForm1::EditPopSize, "", 50},
                      FieldCase{"EditPopSize", &TForm1::EditPopSize, "9999", 9999},
                      FieldCase{"EditPopSize", &TForm1::EditPopSize, "20", 20},
                      FieldCase{"EditLoopSize", &TForm1::EditLoopSize, "0", 300},
                      FieldCase{"EditLoopSize", &TForm1::EditLoopSize, "1", 1},
                      FieldCase{"EditLoopSize", &TForm1::EditLoopSize, " 7 ", 7},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "0.8", 80},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "50", 50},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "999", 999},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "1000", 80},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "1e30", 80},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "-20", 80},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "1.9", 1},
                      FieldCase{"EditCrossRate", &TForm1::EditCrossRate, "abc", 80},
                      FieldCase{"EditMutationRate", &TForm1::EditMutationRate, "0.01", 1},
                      FieldCase{"EditMutationRate", &TForm1::EditMutationRate, "5", 5},
                      FieldCase{"EditMutationRate", &TForm1::EditMutationRate, "0.5", 1}),
    [](const ::testing::TestParamInfo<FieldCase> &info) {
        // Test names may hold letters, digits and underscores and must differ from each other, so
        // other characters are spelled out: "-5" becomes minus5 and " 7 " becomes blank7blank.
        std::string typed;
        // isalnum is undefined for negative values, which a plain char can have, hence the cast.
        for (const char *c = info.param.typed; *c; ++c)
            typed += std::isalnum(static_cast<unsigned char>(*c)) ? std::string(1, *c)
                     : *c == '-'                                  ? std::string("minus")
                     : *c == '.'                                  ? std::string("point")
                                                                  : std::string("blank");
        return std::string(info.param.fieldName) + "_" + (typed.empty() ? "empty" : typed);
    });

TEST_F(MainWindow, ClickingAButtonLeavesTheFieldBeforeTheClickIsHandled)
{
    typeInto(form->EditPopSize, "20");
    // The press moves the focus out of the field, whose exit handler sets the working value before
    // the reset reads it. In the other order the new population would still have the old size.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(form->EditPopSize->Tag, 20);
    EXPECT_EQ(FormPopulation().Count(), 20);

    typeInto(form->EditLoopSize, "2");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->text(), "generation002");
}

TEST_F(MainWindow, FocusGoesBackToTheClickedButtonAfterARunWithoutLeavingAField)
{
    // Set directly instead of typed, so that no field has the focus when the button is clicked.
    form->EditLoopSize->Tag = 2;
    int exits = 0;
    // Replaces the fields' own exit handlers with a counter. The buttons are disabled during a
    // run, so the focus cannot stay on the clicked one, and it must not pass through a field on
    // its way back.
    for (EditField *field : {form->EditPopSize, form->EditLoopSize, form->EditCrossRate, form->EditMutationRate})
        field->onExit = [&exits](EditField *) { ++exits; };
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->Button1);
    EXPECT_EQ(exits, 0);
}

// ---------------------------------------------------------------- run control

TEST_F(MainWindow, RunShowsEveryCountedGenerationBeforeTheNextStarts)
{
    form->EditLoopSize->Tag = 3;
    // Paints still due from showing the window are not the run's.
    QApplication::processEvents();
    PaintLog log(*form, {form->LblGeneration, form->LblFitness, form->PaintBox1});
    // Returns after the whole run, so the log is complete when the checks below begin.
    QTest::mouseClick(form->Button1, Qt::LeftButton);

    // The press repaints Button1 and so the label it overlaps; the run's
    // paints come after.
    const auto firstOfRun = std::find_if(log.entries.begin(), log.entries.end(),
                                         [](const PaintLog::Entry &entry) { return entry.running; });
    // Fatal, because the lines below read the entry.
    ASSERT_NE(firstOfRun, log.entries.end());
    EXPECT_EQ(firstOfRun->control, form->LblGeneration);
    EXPECT_EQ(firstOfRun->text, "Please Wait...");
    // For each counted generation, while it is the latest: its number, the
    // elite's fitness with four decimals, the surface; buttons disabled.
    std::size_t next = 0;
    for (int generation = 1; generation <= 3; ++generation) {
        const QString expectedLabel = QString("generation00%1").arg(generation);
        // Skips entries until one is from the given control, was painted while the given
        // generation was the latest, and matches. If there is none, next ends at the log's size
        // and the assertion stops the test before the entry is read.
        const auto find = [&](QWidget *control, const std::function<bool(const PaintLog::Entry &)> &matches) {
            while (next < log.entries.size()
                   && !(log.entries[next].control == control && log.entries[next].counter == generation
                        && matches(log.entries[next])))
                ++next;
            return next < log.entries.size();
        };
        SCOPED_TRACE(expectedLabel.toStdString());
        ASSERT_TRUE(find(form->LblGeneration, [&](const auto &e) { return e.text == expectedLabel; }));
        // Four decimals make six characters, as in 0.9123. A fitness shown with five decimals has
        // seven and is passed over.
        ASSERT_TRUE(find(form->LblFitness, [](const auto &e) { return e.text.size() == 6; }));
        EXPECT_EQ(log.entries[next].text, QString::number(log.entries[next].eliteFitness, 'f', 4));
        ASSERT_TRUE(find(form->PaintBox1, [](const auto &) { return true; }));
    }
    // Paints from before the run may show enabled buttons, so they are left out.
    for (const PaintLog::Entry &entry : log.entries) {
        if (entry.running) {
            EXPECT_FALSE(entry.buttonsEnabled);
        }
    }

    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_FALSE(form->isRunning());
    EXPECT_EQ(form->LblGeneration->text(), "generation003");
    EXPECT_EQ(form->LblGeneration->Tag, 3);
    // Once the run has ended the fitness has five decimals instead of four.
    EXPECT_EQ(form->LblFitness->text(), QString::number(FormPopulation().Elite().Fitness(), 'f', 5));
}

struct CounterCase {
    int before;
    const char *shown;
};

class GenerationLabel : public MainWindow, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(GenerationLabel, ShowsTheCounterWithAtLeastThreeDigits)
{
    // The label's Tag is the generation counter itself, so a run of one generation can start from
    // any count.
    form->LblGeneration->Tag = GetParam().before;
    form->EditLoopSize->Tag = 1;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->Tag, GetParam().before + 1);
    EXPECT_EQ(form->LblGeneration->text(), GetParam().shown);
    // The label has to grow with its text, or longer numbers would be cut off.
    EXPECT_EQ(form->LblGeneration->size(), form->LblGeneration->sizeHint());
}

// Three digits are a minimum and not a limit: 8 is followed by 009, while 999 is followed by 1000.
INSTANTIATE_TEST_SUITE_P(Counters, GenerationLabel,
                         ::testing::Values(CounterCase{0, "generation001"}, CounterCase{8, "generation009"},
                                           CounterCase{98, "generation099"}, CounterCase{998, "generation999"},
                                           CounterCase{999, "generation1000"}, CounterCase{12344, "generation12345"}));

TEST_F(MainWindow, RunReachingTheGoalDoesNotCountItsLastGenerationAndTheNextRunCountsNone)
{
    // Where this seed's search reaches the goal, found without a window.
    const auto replay = replayedSearch(SeedQuickGoal);
    int cycles = 0;
    // 300 is also the loop size the window starts with, so the goal has to be reached within a
    // single run.
    while (replay->population().Elite().Fitness() < StopFitness && cycles < 300) {
        runGenerations(*replay, 1);
        ++cycles;
    }
    ASSERT_GE(replay->population().Elite().Fitness(), StopFitness) << "the seed no longer reaches the goal within 300 generations";
    const PopulationState atGoal = stateOf(*replay);
    // One more cycle from the goal, for comparison with the window's second run.
    runGenerations(*replay, 1);
    const PopulationState oneCycleLater = stateOf(*replay);
    // The cycle that reaches the goal is not counted: if it were the 120th, the label would stay
    // at generation119.
    const QString lastCounted = QString::asprintf("generation%03d", cycles - 1);

    // Starts the window again with the seed just replayed, so that both searches go through the
    // same populations.
    startWindow(SeedQuickGoal);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->text(), lastCounted);
    EXPECT_EQ(form->LblGeneration->Tag, cycles - 1);
    EXPECT_EQ(differenceBetween(stateOf(FormPopulation()), atGoal), "");

    // A run makes a cycle before it looks at the goal, so this click changes the population but
    // neither the counter nor the label.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->text(), lastCounted);
    EXPECT_EQ(form->LblGeneration->Tag, cycles - 1);
    EXPECT_EQ(differenceBetween(stateOf(FormPopulation()), oneCycleLater), "");
}

TEST_F(MainWindow, RunStartedAtTheGoalMakesOneCycleAndShowsGenerationZero)
{
    const auto reachGoal = [](TPopulation &population) {
        population.Items(7).FFitness = 0.995;
        // Writing a fitness does not by itself change the elite; FindBest has to take it over.
        population.FindBest();
    };
    // The same change is made to the window's population here and to the replay's below, so that
    // both start their one cycle from equal states.
    reachGoal(FormPopulation());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->text(), "generation000");
    EXPECT_EQ(form->LblGeneration->Tag, 0);
    const PopulationState afterRun = stateOf(FormPopulation());

    const auto replay = replayedSearch(SeedSlowSearch);
    reachGoal(replay->population());
    runGenerations(*replay, 1);
    EXPECT_EQ(differenceBetween(afterRun, stateOf(*replay)), "");
}

TEST_F(MainWindow, CounterAddsUpOverRunsAndRestartsAfterAResetWhileTheLabelWaits)
{
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The goal would end a run early, and the count of 2 * 300 = 600 would no longer hold.
    ASSERT_LT(FormPopulation().Elite().Fitness(), StopFitness) << "the seed now reaches the goal within 600 generations";
    EXPECT_EQ(form->LblGeneration->text(), "generation600");

    QTest::mouseClick(form->Button2, Qt::LeftButton);
    // The reset clears the counter but leaves the text, which changes with the next run.
    EXPECT_EQ(form->LblGeneration->Tag, 0);
    EXPECT_EQ(form->LblGeneration->text(), "generation600");

    form->EditLoopSize->Tag = 1;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->LblGeneration->text(), "generation001");
}

TEST_F(MainWindow, ResetWithASizeThePopulationRejectsKeepsThePreviousSize)
{
    typeInto(form->EditPopSize, "30");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_EQ(FormPopulation().Count(), 30);

    // The field accepts 500 and its working value follows; it is the population that turns the
    // size down.
    typeInto(form->EditPopSize, "500");
    const PopulationState before = stateOf(FormPopulation());
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(form->EditPopSize->Tag, 500);
    // The reset still draws new individuals, although their number stays at 30.
    EXPECT_NE(differenceBetween(stateOf(FormPopulation()), before), "");
    EXPECT_EQ(FormPopulation().Count(), 30);
    // 29 is the last valid index for 30 individuals, and 30 the first that throws.
    EXPECT_NO_THROW(FormPopulation().Items(29));
    EXPECT_THROW(FormPopulation().Items(30), std::out_of_range);
    // Shows that the new population has been evaluated and has an elite.
    EXPECT_GT(FormPopulation().Elite().Fitness(), 0.0);
}

TEST_F(MainWindow, MutationRateChangedDuringARunAppliesFromTheNextGeneration)
{
    form->EditLoopSize->Tag = 6;
    PaintLog log(*form, {form->LblGeneration});
    bool changed = false;
    log.onPaint = [&](const PaintLog::Entry &entry) {
        // The label can be painted more than once with the same text, so the flag keeps the change
        // from being scheduled twice.
        if (changed || entry.text != "generation003")
            return;
        changed = true;
        // Like the user: between two generations, type and move on.
        QTimer::singleShot(0, form.get(), [this] {
            typeInto(form->EditMutationRate, "5");
            // Clicking another field takes the focus away from the mutation rate, and that is what
            // makes its typed value the working one.
            QTest::mouseClick(form->EditLoopSize, Qt::LeftButton);
        });
    };
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_TRUE(changed);
    EXPECT_EQ(form->EditMutationRate->Tag, 5);
    EXPECT_EQ(form->LblGeneration->text(), "generation006");
    const PopulationState afterRun = stateOf(FormPopulation());

    const auto replay = replayedSearch(SeedSlowSearch);
    // Generations 1 to 3 run with a mutation rate of 1 and 4 to 6 with 5, both at a crossover rate
    // of 80. The change came while generation 3 was shown, so the fourth is the first to use it.
    runGenerations(*replay, 3, 80, 1);
    runGenerations(*replay, 3, 80, 5);
    EXPECT_EQ(differenceBetween(afterRun, stateOf(*replay)), "");

    // The comparison can tell the rates apart.
    const auto unchanged = replayedSearch(SeedSlowSearch);
    // Six generations at the old rate must end differently, or the match above would prove
    // nothing.
    runGenerations(*unchanged, 6, 80, 1);
    EXPECT_NE(differenceBetween(afterRun, stateOf(*unchanged)), "");
}

TEST_F(MainWindow, CloseDuringARunIsCarriedOutWhenTheRunEnds)
{
    form->EditLoopSize->Tag = 5;
    PaintLog log(*form, {form->LblGeneration});
    bool visibleAfterClose = false;
    bool closed = false;
    log.onPaint = [&](const PaintLog::Entry &entry) {
        if (closed || entry.text != "generation002")
            return;
        closed = true;
        // Deferred to the event loop, which the run serves between generations, so that the window
        // is not closed from inside a paint.
        QTimer::singleShot(0, form.get(), [&] {
            form->close();
            // Read right after close(), to show that the request did not hide the window at that
            // moment.
            visibleAfterClose = form->isVisible();
        });
    };
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(visibleAfterClose);
    // The run goes through its five generations although the close was asked for at the second.
    EXPECT_EQ(form->LblGeneration->Tag, 5);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, NumbersReadAndShowTheSameInEveryLocale)
{
    struct DefaultLocale {
        // The members are initialised before this body runs, so saved already holds the earlier
        // default when it is replaced.
        explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
        // Restores the default however the test ends, so that later tests do not inherit the
        // German locale.
        ~DefaultLocale() { QLocale::setDefault(saved); }
        QLocale saved;
    } german(QLocale(QLocale::German, QLocale::Germany));

    typeInto(form->EditCrossRate, "12.5");
    typeInto(form->EditLoopSize, "1");
    // A count of four digits, because German groups thousands with a point and would show 1.234 if
    // the locale were used.
    form->LblGeneration->Tag = 1233;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // With a German decimal comma "12.5" would not be read as twelve and a half; here it is, and
    // truncates to 12.
    EXPECT_EQ(form->EditCrossRate->Tag, 12);
    EXPECT_EQ(form->LblGeneration->text(), "generation1234");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[01]\\.[0-9]{5}$")).match(form->LblFitness->text()).hasMatch())
        << form->LblFitness->text().toStdString();
}

TEST_F(MainWindow, CloseWhileIdleClosesAtOnce)
{
    // No run is in progress, so there is nothing to wait for and the window is hidden when close()
    // returns.
    form->close();
    EXPECT_FALSE(form->isVisible());
}

// ---------------------------------------------------------------- display

// Every individual below 0.75 where it would not show anyway, and the elite
// an upright square at elitePlace with eliteFitness.
void arrangeSearch(double eliteFitness, QPoint elitePlace)
{
    // Places the individuals at one spot with a fitness too low to be drawn, so that a test sees
    // just those it sets afterwards.
    for (int i = 0; i < FormPopulation().Count(); ++i)
        setPlacement(individual(i), 0.5, 600, 20);
    // Individual 0 is the best for a moment, so that FindBest copies it to the elite, and is then
    // put back among the others. The elite keeps its own copy, so the order of these steps
    // matters. eliteFitness has to be above 0.5 for this to work.
    setPlacement(individual(0), eliteFitness, elitePlace.x(), elitePlace.y());
    FormPopulation().FindBest();
    setPlacement(individual(0), 0.5, 600, 20);
}

TEST_F(MainWindow, StartShowsTheGrayPictureAndTemplateAndTheFirstPopulation)
{
    EXPECT_EQ(form->Image1->picture(), form->searchEngine().evaluator().FGrayPicture);
    EXPECT_EQ(form->Image2->picture(), form->searchEngine().evaluator().Templates(0));
    EXPECT_EQ(form->Image2->picture().format(), QImage::Format_Indexed8);
    EXPECT_EQ(FormPopulation().Count(), 50);
    EXPECT_EQ(FormPopulation().Context().geneLength_, 32);
    EXPECT_EQ(form->LblGeneration->text(), "LblGeneration");
    // Delivers the paint still due from showing the window, after which the label holds a fitness
    // instead of its designed text.
    QApplication::processEvents();
    EXPECT_EQ(form->LblFitness->text(), QString::number(FormPopulation().Elite().Fitness(), 'f', 5));
}

TEST_F(MainWindow, SurfaceShowsTheGrayPictureWhereNoOutlineIs)
{
    const QPoint elite(40, 100);
    arrangeSearch(0.6, elite);
    const QImage shot = surface();
    // Covers the outline from (40, 100) to (72, 132) with a margin of 4 pixels around it: columns
    // 36 to 76 and rows 96 to 136.
    const QRect outlineBand(elite - QPoint(4, 4), QSize(32 + 9, 32 + 9));
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!outlineBand.contains(x, y) && shot.pixel(x, y) != form->searchEngine().evaluator().FGrayPicture.pixel(x, y))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    // The test does not write the label, so this text comes from the paint that the grab caused.
    EXPECT_EQ(form->LblFitness->text(), "0.60000");
}

TEST_F(MainWindow, EliteIsOutlinedInBlueTwoPixelsWideAtItsPlacement)
{
    arrangeSearch(0.6, {200, 60});
    const QImage shot = surface();
    const QColor blue(0, 0, 255);
    // Across the top edge (y 60) in the middle, and across the left edge (x 200).
    std::vector<int> blueRows;
    // Column 216 is halfway along the top edge, which runs from 200 to 232, so the left and right
    // edges are out of the way.
    for (int y = 50; y < 70; ++y) {
        if (colourAt(shot, 216, y) == blue)
            blueRows.push_back(y);
    }
    std::vector<int> blueColumns;
    for (int x = 190; x < 210; ++x) {
        if (colourAt(shot, x, 76) == blue)
            blueColumns.push_back(x);
    }
    // Fatal, because the checks below index the vector.
    ASSERT_EQ(blueRows.size(), 2u);
    EXPECT_EQ(blueRows[1], blueRows[0] + 1);
    // A line two pixels wide cannot be centred on a single row, so it may begin one row before the
    // edge.
    EXPECT_LE(std::abs(blueRows[0] - 60), 1);
    ASSERT_EQ(blueColumns.size(), 2u);
    EXPECT_EQ(blueColumns[1], blueColumns[0] + 1);
    EXPECT_LE(std::abs(blueColumns[0] - 200), 1);
    // The opposite corner is at (232, 92).
    EXPECT_TRUE(colourAt(shot, 216, 92) == blue || colourAt(shot, 216, 91) == blue);
}

struct ColourCase {
    // Whole steps of k let a case sit right at a threshold: 13056 / 261120 is 0.05, which gives
    // 0.95.
    int k; // fitness 1 - k / 261120
    QColor colour; // invalid: not drawn
};

void PrintTo(const ColourCase &c, std::ostream *out)
{
    *out << "k=" << c.k;
}

class IndividualColour : public MainWindow, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(IndividualColour, FollowsTheExactDecimalThresholds)
{
    // An elite of 0.6 is far below the fitness at which the individuals are hidden.
    arrangeSearch(0.6, {40, 100});
    setPlacement(individual(3), 1.0 - GetParam().k / FitnessDivisor, 300, 60);
    const QImage shot = surface();
    // The middle of the top edge of the square at (300, 60): 300 + 32 / 2 = 316.
    const QColor drawn = colourAt(shot, 316, 60);
    if (GetParam().colour.isValid())
        EXPECT_EQ(drawn, GetParam().colour);
    else
        EXPECT_EQ(drawn.rgb(), form->searchEngine().evaluator().FGrayPicture.pixel(316, 60));
}

// Red starts at 0.95, green at 0.85 and yellow at 0.75; below that nothing is drawn. Comparing
// with the Double literal 0.95 would make k 13056 red, because both are the same Double, yet the
// case expects green.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, IndividualColour,
    ::testing::Values(ColourCase{0, QColor(255, 0, 0)}, ColourCase{13055, QColor(255, 0, 0)},
                      // 1 - 13056 / 261120 is the Double nearest 0.95, just below it.
                      ColourCase{13056, QColor(0, 128, 0)}, ColourCase{39167, QColor(0, 128, 0)},
                      // The Double nearest 0.85, just below it.
                      ColourCase{39168, QColor(255, 255, 0)},
                      // Exactly 0.75.
                      ColourCase{65280, QColor(255, 255, 0)}, ColourCase{65281, QColor()}),
    [](const ::testing::TestParamInfo<ColourCase> &info) { return "k" + std::to_string(info.param.k); });

struct EliteCase {
    const char *name;
    double eliteFitness;
    bool individualsShown;
};

class EliteThreshold : public MainWindow, public ::testing::WithParamInterface<EliteCase> {};

TEST_P(EliteThreshold, HidesTheIndividualsOnceTheEliteReachesFourNines)
{
    arrangeSearch(GetParam().eliteFitness, {40, 100});
    // 0.96 lies in the red range, so a missing red pixel means that the individuals are hidden.
    setPlacement(individual(3), 0.96, 300, 60);
    const QImage shot = surface();
    EXPECT_EQ(colourAt(shot, 316, 60) == QColor(255, 0, 0), GetParam().individualsShown);
    // The elite's own outline has to be there in every case, whether the individuals are shown or
    // not.
    EXPECT_TRUE(colourAt(shot, 56, 100) == QColor(0, 0, 255) || colourAt(shot, 56, 99) == QColor(0, 0, 255));
}

// Steps of k straddle the limit: 27 gives about 0.999897 and 26 about 0.999900, just above 0.9999.
// The neighbouring Doubles test the limit itself.
INSTANTIATE_TEST_SUITE_P(
    Fitness, EliteThreshold,
    ::testing::Values(EliteCase{"k27", 1.0 - 27 / FitnessDivisor, true},
                      EliteCase{"JustBelowNearestDouble", std::nextafter(0.9999, 0.0), true},
                      // The Double nearest 0.9999 lies just above it.
                      EliteCase{"NearestDouble", 0.9999, false}, EliteCase{"k26", 1.0 - 26 / FitnessDivisor, false},
                      EliteCase{"Perfect", 1.0, false}),
    [](const ::testing::TestParamInfo<EliteCase> &info) { return std::string(info.param.name); });

} // namespace
