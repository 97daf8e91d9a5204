#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "engine/analysis/expected.h"
#include "engine/analysis/profile.h"
#include "engine/analysis/question_proposal.h"

namespace markwise {

// Replaces the grouping of a parsed profile document: every OMR loses its
// Question and Label attributes, the bubbles of `questions` (positions in the
// OMRs list) get them again, and one Questions element follows OMRs. Nothing
// else of the document changes. False when the document has no OMRs.
bool SetQuestions(pugi::xml_document& document, const std::vector<Question>& questions);

// One line per question: name, kind, field (or "-"), then label=bubble pairs,
// tab separated; then one line per bubble in no question ("- bubble").
std::string QuestionListing(const Profile& profile);

// One line per block the proposal took: where, its size and what it became.
std::string ProposalReport(const QuestionProposal& proposal);

// Proposes questions for the profile file at `path` from its bubbles and
// stores them in the file (replacing any grouping it had); the profile as it
// now reads, or the reason it could not be read or written.
Expected<Profile> StoreProposedQuestions(const std::string& path, QuestionProposal& proposal);

}  // namespace markwise
