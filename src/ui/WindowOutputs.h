// The files the window writes of its search: the annotated picture, the
// trace and the result, each whole or not at all. Each returns empty, or
// the message to show, naming the file and the reason.
#pragma once

#include <QString>

class FitnessHistory;
class QJsonObject;
class SearchEngine;

// A finished answer as the command line's --annotate draws it (every
// present instance, numbered, with `listInstances`); otherwise the population.
QString writeAnnotatedImage(const QString &path, const SearchEngine &search, bool listInstances);
// Every generation recorded since the population began, then a finished
// answer, and last, as the command line's, the interrupted line when the
// last run was `stopped`.
QString writeTrace(const QString &path, const SearchEngine &search, const FitnessHistory &history, bool stopped);
// One line, as gamatch-cli --json prints it.
QString writeResult(const QString &path, const QJsonObject &result);
