/*
 * Rewrites and reports the question grouping of a profile. StoreProposedQuestions reads the same
 * file twice: once as a raw pugixml document to edit, and once as a Profile whose bubbles feed
 * ProposeQuestions. SetQuestions then clears the old Question and Label attributes and Questions
 * elements and writes the new ones, the whole document is written back, and the file is read a
 * third time so the caller gets what now sits on disk. QuestionListing and ProposalReport only
 * turn an existing Profile or proposal into text.
 */
#include "engine/formats/profile_questions.h"

#include <algorithm>

#include "engine/formats/profile_file.h"

namespace markwise {

namespace {

// Only element children count, as the reader also treats any child element of OMRs as a bubble, so
// a question's bubble position k picks the same OMR here as when the file was read; whitespace,
// comments and processing instructions are passed over.
std::vector<pugi::xml_node> BubbleElements(pugi::xml_node omrs) {
  std::vector<pugi::xml_node> elements;
  for (pugi::xml_node child : omrs.children()) {
    if (child.type() == pugi::node_element) elements.push_back(child);
  }
  return elements;
}

// Names the half-open range [first, end) of questions: first 2 and end 5 gives the name of
// questions[2], " to ", then the name of questions[4]; a single question gives its own name, and
// an empty range gives "nothing".
std::string Range(const std::vector<Question>& questions, std::size_t first, std::size_t end) {
  if (first >= end) return "nothing";
  if (end - first == 1) return questions[first].name;
  return questions[first].name + " to " + questions[end - 1].name;
}

}  // namespace

bool SetQuestions(pugi::xml_document& document, const std::vector<Question>& questions) {
  pugi::xml_node root = document.first_child();
  pugi::xml_node omrs = root.child("OMRs");
  if (!omrs) return false;
  // The element list is taken once, before anything is edited, so the positions stored in each
  // question index the same bubbles throughout.
  const std::vector<pugi::xml_node> bubbles = BubbleElements(omrs);
  for (pugi::xml_node bubble : bubbles) {
    bubble.remove_attribute("Question");
    bubble.remove_attribute("Label");
  }
  while (pugi::xml_node old = root.child("Questions")) root.remove_child(old);
  pugi::xml_node list = root.insert_child_after("Questions", omrs);
  for (const Question& question : questions) {
    pugi::xml_node entry = list.append_child("Question");
    entry.append_attribute("Name").set_value(question.name.c_str());
    entry.append_attribute("Kind").set_value(std::string(KindText(question.kind)).c_str());
    entry.append_attribute("Field").set_value(question.field.c_str());
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      // A position past the listed bubbles is skipped, so the question is still listed but without
      // that bubble; labels must be at least as long as bubbles, since labels[k] is read for each
      // k.
      if (question.bubbles[k] >= bubbles.size()) continue;
      pugi::xml_node bubble = bubbles[question.bubbles[k]];
      bubble.append_attribute("Question").set_value(question.name.c_str());
      bubble.append_attribute("Label").set_value(question.labels[k].c_str());
    }
  }
  return true;
}

std::string QuestionListing(const Profile& profile) {
  std::string text;
  // One flag per profile bubble; every position stored in a question must be below Verariz.size(),
  // since it indexes both grouped and Verariz unchecked.
  std::vector<bool> grouped(profile.Verariz.size(), false);
  for (const Question& question : profile.questions) {
    text += question.name + "\t" + std::string(KindText(question.kind)) + "\t" +
            (question.field.empty() ? "-" : question.field);
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      const std::size_t bubble = question.bubbles[k];
      grouped[bubble] = true;
      text += "\t" + question.labels[k] + "=" + profile.Verariz[bubble].Name;
    }
    text += "\n";
  }
  // Bubbles no question claimed are listed last, each on its own line starting with "-".
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    if (!grouped[i]) text += "-\t" + profile.Verariz[i].Name + "\n";
  }
  return text;
}

std::string ProposalReport(const QuestionProposal& proposal) {
  std::string text;
  std::size_t number = 0;
  for (const ProposedBlock& block : proposal.blocks) {
    text += "block " + std::to_string(++number) + " at " + std::to_string(block.left) + "," +
            std::to_string(block.top) + ": " + std::to_string(block.rows) + " rows x " +
            std::to_string(block.columns) + " columns -> ";
    // An identity block names only the field of its first question and counts its questions as
    // digits: firstQuestion 3 and endQuestion 9 reads "of 6 digits".
    if (block.identity) {
      text += "identity field " + proposal.questions[block.firstQuestion].field + " of " +
              std::to_string(block.endQuestion - block.firstQuestion) + " digits\n";
    } else {
      text += Range(proposal.questions, block.firstQuestion, block.endQuestion) + "\n";
    }
  }
  if (proposal.blocks.empty()) text += "no blocks of bubbles found\n";
  return text;
}

Expected<Profile> StoreProposedQuestions(const std::string& path, QuestionProposal& proposal) {
  pugi::xml_document document;
  if (Status loaded = LoadProfileXml(path, document); !loaded) {
    return Expected<Profile>::Failure(loaded.error());
  }
  Expected<Profile> before = ReadProfileFile(path);
  if (!before) return before;
  // The caller's proposal is replaced here, before the write, so it holds the new proposal even
  // when the steps below fail.
  proposal = ProposeQuestions(before->Verariz, static_cast<std::size_t>(before->Count));
  // SetQuestions fails only when the root has no OMRs child; the file is then left as it was.
  if (!SetQuestions(document, proposal.questions)) {
    return Expected<Profile>::Failure("the profile has no OMRs element");
  }
  if (Status written = WriteProfileDocument(document, path); !written) {
    return Expected<Profile>::Failure(written.error());
  }
  // Reading the written file again makes the returned Profile follow the reader's rules, such as
  // dropping a question of unknown kind or a repeated name.
  return ReadProfileFile(path);
}

}  // namespace markwise
