#include "WindowOutputs.h"

#include "AnswerLabels.h"
#include "FitnessHistory.h"
#include "ResultDisplay.h"
#include "SearchEngine.h"
#include "TraceWriter.h"
#include "WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString written(const QString &path, const QByteArray &bytes, const QString &what)
{
    if (const std::string error = writeWholeFile(QFile::encodeName(path).toStdString(), bytes); !error.empty())
        return QStringLiteral("Cannot %1 %2:\n%3").arg(what, QFileInfo(path).fileName(), QString::fromStdString(error));
    return {};
}

} // namespace

QString writeAnnotatedImage(const QString &path, const SearchEngine &search, bool listInstances)
{
    std::vector<LabelledPlacement> placed;
    if (search.finishedAnswer())
        for (const LabelledAnswer &labelled : LabelledAnswers(search.instances(), listInstances))
            placed.push_back({labelled.answer.placement, labelled.label});
    const QImage annotated = placed.empty() ? AnnotatedSearchResult(search.evaluator(), search.population(), std::nullopt)
                                            : AnnotatedSearchResult(search.evaluator(), placed);
    // Encoded in memory and written in one piece, so that a failed write is seen.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const QString suffix = QFileInfo(path).suffix();
    const QByteArray format = suffix.isEmpty() ? QByteArray("png") : suffix.toLatin1();
    if (!annotated.save(&buffer, format.constData()))
        return QStringLiteral("Cannot save the annotated image %1:\ncannot encode the picture as %2")
            .arg(QFileInfo(path).fileName(), QString::fromLatin1(format));
    return written(path, encoded, QStringLiteral("save the annotated image"));
}

QString writeTrace(const QString &path, const SearchEngine &search, const FitnessHistory &history, bool stopped)
{
    const std::optional<SearchAnswer> &answer = search.finishedAnswer();
    const bool restartColumn = traceHasRestartColumn(search.configuration());
    std::string answerLine = answer ? answerTraceLine(*answer) : std::string();
    if (answer && restartColumn)
        answerLine = withRestartColumn(answerLine, std::nullopt);
    if (stopped) {
        const std::string interrupted = InterruptedTraceLine;
        answerLine += (answerLine.empty() ? "" : "\n")
            + (restartColumn ? withRestartColumn(interrupted, std::nullopt) : interrupted);
    }
    QString error;
    if (!history.saveTrace(path, traceHeaderFor(search.configuration()), restartColumn, answerLine, error))
        return QStringLiteral("Cannot save the trace %1:\n%2").arg(QFileInfo(path).fileName(), error);
    return {};
}

QString writeResult(const QString &path, const QJsonObject &result)
{
    return written(path, QJsonDocument(result).toJson(QJsonDocument::Compact) + '\n', QStringLiteral("export the result"));
}
