#include "Unit1.h"

#include "BusyServing.h"
#include "DrawingPace.h"
#include "ImgHolder.h"
#include "ParameterFields.h"
#include "PlacementGenome.h"
#include "ResultDisplay.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>

#include <cassert>
#include <memory>

namespace {

// Every designed position is measured from the inner edge of this margin.
constexpr int BorderWidth = 5;
constexpr QSize ClientSize(731, 258);
constexpr QPoint DesignedPosition(196, 107);
constexpr QSize ButtonSize(75, 25);
constexpr QSize EditFieldSize(41, 23);
constexpr int EditFieldMaxLength = 4;
constexpr int FontPixelSize = 12;
constexpr QSize DesignedTemplateBox(32, 32);

// The first population's size is fixed; the field is read by a reset only.
constexpr int FirstPopulationSize = DefaultSearchSettings.populationSize;
// The rate fields hold hundredths.
constexpr double RateFieldScale = 100.0;

void place(QWidget *control, int left, int top)
{
    control->move(BorderWidth + left, BorderWidth + top);
}

QString generationText(int counter)
{
    return QString::asprintf("generation%3.3d", counter);
}

// QString::number ignores the user's locale ('.' always) and rounds exact
// decimal ties away from zero.
QString fitnessText(double fitness, int decimals)
{
    return QString::number(fitness, 'f', decimals);
}

} // namespace

// A run as the window shows it: the fields are read before every generation,
// and each counted generation is shown and the event loop served before the
// next one starts. A generation that reaches the goal is neither counted
// nor shown.
class TForm1::WindowRun : public SearchObserver {
public:
    WindowRun(TForm1 &form, int fixedLimit)
        : form(form)
        , fixedLimit(fixedLimit)
    {
        pace.start();
    }

    void beforeGeneration(SearchSettings &settings) override
    {
        // The fields set these; the configuration keeps its goal and stall,
        // and in Robust Mode its generations: its restarts end its runs.
        if (fixedLimit > 0)
            settings.generations = fixedLimit;
        else if (!form.robust)
            settings.generations = form.EditLoopSize->Tag;
        settings.crossRate = form.crossRate();
        settings.mutationRate = form.mutationRate();
    }

    bool afterGeneration(int, bool goalReached, const TPopulation &population) override
    {
        if (form.onGeneration)
            form.onGeneration(population);
        if (goalReached)
            return true;
        ++form.LblGeneration->Tag;
        // The exact search shows every generation at once; Robust Mode's
        // thousands are shown as often as a person can follow.
        if (form.robust && !pace.due())
            return true;
        form.LblGeneration->setCaption(generationText(form.LblGeneration->Tag));
        form.LblGeneration->repaint();
        form.LblFitness->setCaption(fitnessText(population.Elite().Fitness(), 4));
        form.LblFitness->repaint();
        form.PaintBox1->repaint();
        if (form.onShown)
            form.onShown();
        QCoreApplication::processEvents();
        if (form.robust)
            pace.drawn();
        busy.served();
        return true;
    }

    void afterRestart(const RestartNote &) override
    {
        if (form.onRestart)
            form.onRestart();
    }

    void whileBusy() override { busy.serveIfDue(); }

private:
    TForm1 &form;
    int fixedLimit;
    DrawingPace pace;
    BusyServing busy;
};

TForm1::TForm1(QWidget *parent, std::optional<ClockSeed> seed)
    : QWidget(parent)
    , firstSeed(seed)
{
    setWindowTitle(QStringLiteral("gamatch \u2014 template search by genetic algorithm"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(FontPixelSize);
    setFont(font);

    createControls();
    bindHandlers();

    setFixedSize(ClientSize);
    move(DesignedPosition);

    Form1 = this;
    FormCreate();
}

void TForm1::createControls()
{
    Image2 = new PictureControl(this);
    place(Image2, 0, 216);
    Image2->setPicture(StoredTemplate());
    Image1 = new PictureControl(this);
    place(Image1, 0, 16);
    Image1->setPicture(StoredPicture());
    PaintBox1 = new DrawingSurface(this);
    place(PaintBox1, 0, 16);
    PaintBox1->resize(721, 175);
    PaintBox1->onPaint = [this](QPainter &canvas) { PaintBox1Paint(canvas); };

    const auto label = [this](const char *text, int left, int top) {
        auto *control = new TextLabel(QString::fromLatin1(text), this);
        place(control, left, top);
        return control;
    };
    const auto button = [this](const char *text, int left, int top) {
        auto *control = new QPushButton(QString::fromLatin1(text), this);
        place(control, left, top);
        control->resize(ButtonSize);
        return control;
    };
    const auto editField = [this](const char *text, int value, int left, int top) {
        auto *control = new EditField(QString::fromLatin1(text), value, this);
        place(control, left, top);
        control->resize(EditFieldSize);
        control->setMaxLength(EditFieldMaxLength);
        // Keys go straight into the field, never through a composing input method.
        control->setAttribute(Qt::WA_InputMethodEnabled, false);
        return control;
    };

    Label1 = label("Original Image", 0, 0);
    Label8 = label("Template", 0, 200);
    Label2 = label("Max Fitness", 64, 200);
    LblFitness = label("LblFitness", 64, 216);
    Button1 = button("Exexute", 144, 200);
    LblGeneration = label("LblGeneration", 144, 224);
    Button2 = button("Reset", 224, 200);
    Label3 = label("Pop.Size", 456, 200);
    EditPopSize = editField("50", 50, 456, 216);
    Label4 = label("LoopSize", 512, 200);
    EditLoopSize = editField("300", 300, 512, 216);
    Label5 = label("CrossRate", 576, 200);
    EditCrossRate = editField("0.8", 80, 576, 216);
    Label6 = label("MutationRate", 648, 200);
    EditMutationRate = editField("0.01", 1, 648, 216);
}

void TForm1::bindHandlers()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    EditPopSize->onExit = [this](EditField *sender) { EditPopSizeExit(sender); };
    EditLoopSize->onExit = [this](EditField *sender) { EditPopSizeExit(sender); };
    EditCrossRate->onExit = [this](EditField *sender) { EditCrossRateExit(sender); };
    EditMutationRate->onExit = [this](EditField *sender) { EditCrossRateExit(sender); };

    // Buttons and edit fields lie above everything else, later ones above
    // earlier ones; so the bottom row of Button1 covers the top row of
    // LblGeneration.
    QWidget *const topControls[] = {Button1, Button2, EditPopSize, EditLoopSize, EditCrossRate, EditMutationRate};
    for (QWidget *control : topControls)
        control->raise();
    for (std::size_t i = 1; i < std::size(topControls); ++i)
        setTabOrder(topControls[i - 1], topControls[i]);
}

TForm1::~TForm1()
{
    FormDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    PaintBox1->setOpaque(true);
    PaintBox1->setGeometry(Image1->geometry());

    search = std::make_unique<SearchEngine>();
    if (firstSeed)
        search->reseedWithClockKey(firstSeed->tickCount, firstSeed->dayNumber);
    else
        search->seedFromClock();
    search->setPictures(Image1->picture(), Image2->picture());
    Image1->setPicture(search->evaluator().FGrayPicture);
    Image2->setPicture(search->evaluator().Templates(0));
    search->start(FirstPopulationSize);
}

void TForm1::FormDestroy()
{
    search.reset();
}

void TForm1::Button1Click()
{
    runGenerations(0);
}

void TForm1::StepOneGeneration()
{
    runGenerations(1);
}

double TForm1::crossRate() const
{
    return EditCrossRate->Tag / RateFieldScale;
}

double TForm1::mutationRate() const
{
    return EditMutationRate->Tag / RateFieldScale;
}

void TForm1::startAsNew()
{
    const std::array<std::uint32_t, 4> &key = search->clockKey();
    search->reseedAsNew(key[0], key[1]);
    // As a reset, but not drawn: the run draws it soon.
    search->start(EditPopSize->Tag);
    LblGeneration->Tag = 0;
    if (onPopulationStarted)
        onPopulationStarted();
}

void TForm1::runGenerations(int fixedLimit)
{
    if (robust && fixedLimit == 0)
        startAsNew();
    beginRun();
    WindowRun run(*this, fixedLimit);
    lastOutcome = search->run(search->configuration().run, run);
    // Not repainted here: it shows with the window's next paint.
    LblGeneration->setCaption(generationText(LblGeneration->Tag));
    PaintBox1->repaint();
    endRun();
}

void TForm1::Button2Click()
{
    search->start(EditPopSize->Tag);
    LblGeneration->Tag = 0;
    PaintBox1->repaint();
    if (onPopulationStarted)
        onPopulationStarted();
}

void TForm1::RequestStop()
{
    if (running)
        search->requestStop();
}

void TForm1::closeAfterRun()
{
    if (running)
        closeRequested = true;
    else
        window()->close();
}

void TForm1::Reseed(std::uint32_t tickCount, std::uint32_t dayNumber)
{
    search->reseedWithClockKey(tickCount, dayNumber);
}

void TForm1::ReseedAsNew(std::uint32_t tickCount, std::uint32_t dayNumber)
{
    search->reseedAsNew(tickCount, dayNumber);
}

void TForm1::configureSearch()
{
    const QSize picture = search->evaluator().FGrayPicture.size();
    if (!robust) {
        search->configure(ExactSearch);
        return;
    }
    SearchRequest request;
    request.robust = true;
    if (robustRequest)
        request = robustRequest();
    search->configure(resolveSearch(request, picture.width(), picture.height()).configuration);
}

void TForm1::SetRobust(bool on)
{
    robust = on;
    configureSearch();
    Button2Click();
}

void TForm1::Execute()
{
    if (!running)
        Button1Click();
}

void TForm1::ResetPopulation()
{
    if (!running)
        Button2Click();
}

void TForm1::SetPictures(const QImage &picture, const QImage &templ)
{
    search->setPictures(picture, templ);
    configureSearch();
    Image1->setPictureInBox(search->evaluator().FGrayPicture, PaintBox1->size());
    Image2->setPictureInBox(search->evaluator().Templates(0), DesignedTemplateBox);
    Button2Click();
}

void TForm1::PaintBox1Paint(QPainter &canvas)
{
    assert(search);
    // A finished answer (Robust Mode) is shown instead of the last population's elite.
    const SearchAnswer answer = search->answer();
    LblFitness->setCaption(fitnessText(answer.fitness, 5));
    const std::optional<ContinuousPlacement> finished =
        search->finishedAnswer() ? std::optional(answer.placement) : std::nullopt;
    const QImage &picture = Image1->picture();
    const TRect templateRect{0, 0, Image2->picture().width(), Image2->picture().height()};
    const TPopulation &population = search->population();
    if (picture.size() == PaintBox1->size()) {
        DrawSearchResult(canvas, picture, population, templateRect, finished);
        return;
    }
    // A picture opened by the user is shown whole, shrunk when larger.
    canvas.fillRect(PaintBox1->rect(), palette().window());
    canvas.drawImage(fittedRect(picture.size(), PaintBox1->size()),
                     RenderSearchResult(picture, population, templateRect, finished));
}

void TForm1::beginRun()
{
    running = true;
    // A disabled widget passes the focus on to the next one, which would put
    // the caret into a parameter field for the length of the run; the window
    // holds the focus instead and hands it back afterwards.
    focusBeforeRun = focusWidget();
    if (focusBeforeRun == Button1 || focusBeforeRun == Button2)
        setFocus(Qt::OtherFocusReason);
    else
        focusBeforeRun = nullptr;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    LblGeneration->setCaption(QStringLiteral("Please Wait..."));
    LblGeneration->repaint();
    if (onRunStarted)
        onRunStarted();
}

void TForm1::endRun()
{
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    if (focusBeforeRun != nullptr && focusWidget() == this)
        focusBeforeRun->setFocus(Qt::OtherFocusReason);
    focusBeforeRun = nullptr;
    running = false;
    if (onRunEnded)
        onRunEnded();

    // A close asked for during the run is carried out now, of the window
    // the form is in (itself when alone).
    if (closeRequested) {
        closeRequested = false;
        window()->close();
    }
}

void TForm1::EditPopSizeExit(EditField *sender)
{
    sender->Tag = integerFieldValue(sender->text(), sender->HelpContext);
}

void TForm1::EditCrossRateExit(EditField *sender)
{
    sender->Tag = rateFieldValue(sender->text(), sender->HelpContext);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (running) {
        closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
