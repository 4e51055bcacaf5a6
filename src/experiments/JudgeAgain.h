// Stored runs judged against another truth or tolerance, without running
// them again: their placement (and presence) is all a judgement reads.
#pragma once

#include "RunRecord.h"

#include <optional>
#include <string>
#include <vector>

struct Judgement {
    // A known placement as shift, scale and signed angle, as --truth gives it.
    std::optional<Placement> truth;
    // The template is known not to be in the picture.
    bool truthAbsent = false;
    // None: with a truth the default tolerance; without one the runs keep
    // their truth and only `found` is judged again, from the stored errors.
    std::optional<Tolerance> tolerance;
};

// Judges every record again as its batch would have judged it: with a
// truth, the errors and `found` from the stored placement (the template's
// size from its stored shift and centre); against absent, `found` from the
// stored presence; with a tolerance alone, `found` from the stored errors.
// The generation from which a run stayed found and what finding cost are
// cleared: they depend on the elite's placement at every generation, which
// no results file holds.
// Returns one line when the records cannot be judged so (nothing changed
// then), or an empty string.
std::string judgeAgain(std::vector<RunRecord> &records, const Judgement &judgement);
