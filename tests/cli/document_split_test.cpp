// markwise-cli process on multi-page TIFF and PDF files as scanners deliver
// whole batches: each document is split into page files that are read in the
// same run, and a run killed while it splits loses nothing.
#include <signal.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"
#include "cli/cli_work_folder.h"
#include "engine/storage/atomic_file.h"
#include "formgen/document_files.h"
#include "formgen/form_generator.h"
#include "formgen/ground_truth.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
namespace fg = formgen;
using clitest::Child;
using clitest::FilesIn;
using clitest::ReadText;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

class DocumentSplitCli : public clitest::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    ASSERT_EQ(Formgen({"profile", "--layout", "1", "--dpi", "150", "--out",
                       (work / "Profiles" / "survey.bsp").string()}),
              0)
        << err;
  }

  int Process() { return Tool(MARKWISE_CLI, {"process", "--workdir", work.string()}); }

  // A batch of filled survey pages in one document, made into `made`:
  // batch0001.{ext}, with each page's truth named after its page file.
  fs::path MakeDocument(const std::string& ext, int pages, const std::string& made, int seed = 3) {
    const fs::path folder = root / made;
    EXPECT_EQ(Tool(MARKWISE_FORMGEN,
                   {"batch", "--layout", "1", "--dpi", "150", "--pages", std::to_string(pages),
                    "--pages-per-file", std::to_string(pages), "--ext", ext, "--out-dir",
                    folder.string(), "--max-shift", "3", "--seed", std::to_string(seed)}),
              0)
        << err;
    return folder;
  }

  // Every page of the document read as its truth says, under the names the
  // split gives, the document itself in ProcessOut.
  void ExpectReadAndMoved(const std::string& document, const fs::path& made, int pages) {
    std::vector<std::string> expected{document};
    for (int n = 1; n <= pages; ++n) {
      char page[64];
      std::snprintf(page, sizeof page, "%s-p%03d", fs::path(document).stem().c_str(), n);
      char truthName[64];
      std::snprintf(truthName, sizeof truthName, "batch0001-p%03d.truth", n);
      expected.push_back(std::string(page) + ".tif");
      expected.push_back(std::string(page) + ".xml");
      const auto truth = fg::ReadGroundTruth((made / truthName).string());
      ASSERT_TRUE(truth.has_value()) << truthName;
      std::map<std::string, bool> filled;
      for (const fg::TruthBubble& bubble : truth->bubbles) filled[bubble.name] = bubble.fill >= 1;
      pugi::xml_document result;
      ASSERT_TRUE(result.load_file((work / "ProcessOut" / (std::string(page) + ".xml")).c_str()))
          << page;
      int marks = 0;
      for (pugi::xml_node mark : result.first_child().child("OMRs").children("OMR")) {
        ++marks;
        EXPECT_EQ(std::string_view(mark.attribute("Checked").value()) == "1",
                  filled.at(mark.attribute("Name").value()))
            << page << " " << mark.attribute("Name").value();
      }
      EXPECT_EQ(marks, 60) << page;
    }
    EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
    EXPECT_THAT(FilesIn(work / "ProcessOut"), UnorderedElementsAreArray(expected));
    EXPECT_THAT(err, HasSubstr(document + ": split into " + std::to_string(pages) + " pages\n"));
  }
};

struct DocumentCase {
  const char* ext;
  const char* name;  // as the scanner named it
};

class SplitDocuments : public DocumentSplitCli,
                       public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(SplitDocuments, EveryPageGetsItsOwnResultAndTheDocumentMovesOn) {
  const fs::path made = MakeDocument(GetParam().ext, 3, "made");
  ASSERT_FALSE(HasFailure());
  fs::copy_file(made / (std::string("batch0001.") + GetParam().ext),
                work / "ProcessIn" / GetParam().name);

  ASSERT_EQ(Process(), 0) << err;

  ExpectReadAndMoved(GetParam().name, made, 3);
  EXPECT_THAT(err, HasSubstr("Processed 3 Files, "));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SplitDocuments,
                         ::testing::Values(DocumentCase{"tif", "scan.TIFF"},
                                           DocumentCase{"pdf", "scan.pdf"}),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.ext);
                         });

// The bubbles a page's truth fills, or a result reads as checked, as one word.
std::string FilledOf(const fs::path& truthFile) {
  const auto truth = fg::ReadGroundTruth(truthFile.string());
  std::string word;
  if (!truth) return word;
  std::map<std::string, bool> filled;
  for (const fg::TruthBubble& bubble : truth->bubbles) filled[bubble.name] = bubble.fill >= 1;
  for (const auto& [name, on] : filled) word += on ? '1' : '0';
  return word;
}

std::string CheckedOf(const fs::path& resultFile) {
  pugi::xml_document result;
  if (!result.load_file(resultFile.c_str())) return {};
  std::map<std::string, bool> checked;
  for (pugi::xml_node mark : result.first_child().child("OMRs").children("OMR")) {
    checked[mark.attribute("Name").value()] =
        std::string_view(mark.attribute("Checked").value()) == "1";
  }
  std::string word;
  for (const auto& [name, on] : checked) word += on ? '1' : '0';
  return word;
}

// Two documents of one stem, and a scan named as their first page would be,
// all waiting together: no page file replaces another, and every page is
// read once, as its truth says.
TEST_F(DocumentSplitCli, DocumentsOfOneStemAndAPageOfTheirNameAreAllRead) {
  const fs::path pdf = MakeDocument("pdf", 3, "pdf", 5);
  const fs::path tif = MakeDocument("tif", 2, "tif", 6);
  const fs::path single = MakeDocument("tif", 1, "single", 7);
  ASSERT_FALSE(HasFailure());
  fs::copy_file(pdf / "batch0001.pdf", work / "ProcessIn" / "batch.pdf");
  fs::copy_file(tif / "batch0001.tif", work / "ProcessIn" / "batch.tif");
  fs::copy_file(single / "batch0001.tif", work / "ProcessIn" / "batch-p001.tif");

  ASSERT_EQ(Process(), 0) << err;

  std::multiset<std::string> expected, read;
  for (const fs::path& made : {pdf, tif, single}) {
    for (const auto& entry : fs::directory_iterator(made)) {
      if (entry.path().extension() == ".truth") expected.insert(FilledOf(entry.path()));
    }
  }
  for (const auto& entry : fs::directory_iterator(work / "ProcessOut")) {
    if (entry.path().extension() != ".xml") continue;
    read.insert(CheckedOf(entry.path()));
    fs::path page = entry.path();
    EXPECT_TRUE(fs::exists(page.replace_extension(".tif"))) << entry.path();
  }
  EXPECT_EQ(read.size(), 6u);
  EXPECT_EQ(read, expected);
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
}

TEST_F(DocumentSplitCli, ADocumentOfMoreThanAThousandPagesIsRefusedFromItsHeader) {
  FIBITMAP* tiny = FreeImage_Allocate(8, 8, 8);
  const std::vector<FIBITMAP*> pages(1001, tiny);
  std::ofstream(work / "ProcessIn" / "huge.pdf", std::ios::binary) << fg::PdfBytes(pages, 72);
  FreeImage_Unload(tiny);

  ASSERT_EQ(Process(), 0) << err;

  EXPECT_THAT(err, HasSubstr("huge.pdf: Image not in bitmap format (the file has more than 1000 "
                             "pages)"));
  EXPECT_THAT(FilesIn(work / "ProcessOut"), ::testing::ElementsAre("huge.pdf"));
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
}

// The PDF a form was printed from serves as its blank: the page asked for,
// rendered into ProfileImages, which the profile then names.
TEST_F(DocumentSplitCli, ABlankFormIsTakenFromThePageOfAPdfAskedFor) {
  std::vector<fg::Page> blanks;
  for (const int layout : {0, 1}) {
    fg::RenderOptions options;
    options.dpi = 150;
    blanks.push_back(fg::RenderForm(fg::StandardLayout(layout), options));
  }
  const std::string pdf = (root / "forms.pdf").string();
  ASSERT_TRUE(fg::SavePdf({blanks[0].bitmap.get(), blanks[1].bitmap.get()}, 150, pdf));

  struct Case {
    std::vector<std::string> page;
    const char* name;
    int bubbles;
    const char* image;
  };
  for (const Case& c : {Case{{}, "answers", 200, "forms-p001.tif"},
                        Case{{"--page", "2"}, "survey2", 60, "forms-p002.tif"}}) {
    std::vector<std::string> words{"create-profile", "--workdir", work.string(), "--image", pdf,
                                   "--name",         c.name};
    words.insert(words.end(), c.page.begin(), c.page.end());
    ASSERT_EQ(Tool(MARKWISE_CLI, words), 0) << err;
    pugi::xml_document profile;
    ASSERT_TRUE(profile.load_file((work / "Profiles" / (std::string(c.name) + ".bsp")).c_str()));
    const pugi::xml_node rootNode = profile.first_child();
    EXPECT_EQ(fs::path(rootNode.attribute("Image").value()), work / "ProfileImages" / c.image);
    EXPECT_TRUE(fs::exists(work / "ProfileImages" / c.image));
    const auto omrs = rootNode.child("OMRs").children();
    EXPECT_EQ(std::distance(omrs.begin(), omrs.end()), c.bubbles) << c.name;
  }
  EXPECT_NE(Tool(MARKWISE_CLI, {"create-profile", "--workdir", work.string(), "--image", pdf,
                                "--name", "none", "--page", "3"}),
            0);
  EXPECT_FALSE(fs::exists(work / "Profiles" / "none.bsp"));
}

// Killed at random moments while it splits a document: the document stays in
// ProcessIn until every page file is on the disk, and a page file there is
// always whole (the one a full split writes). The run after finishes it all.
TEST_F(DocumentSplitCli, AKillDuringASplitLeavesTheDocumentAndOnlyWholePageFiles) {
  constexpr int kPages = 24;
  constexpr int kKills = 8;
  const fs::path made = MakeDocument("pdf", kPages, "made");
  ASSERT_FALSE(HasFailure());
  // A full run gives the page files as a split writes them, and its length.
  fs::copy_file(made / "batch0001.pdf", work / "ProcessIn" / "batch.pdf");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Process(), 0) << err;
  const double fullRun =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::map<std::string, std::string> whole;
  for (const std::string& name : FilesIn(work / "ProcessOut")) {
    if (name.ends_with(".tif")) whole[name] = ReadText(work / "ProcessOut" / name);
  }
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kPages));
  fs::remove_all(work / "ProcessOut");
  fs::create_directory(work / "ProcessOut");
  const std::string document = ReadText(made / "batch0001.pdf");
  fs::copy_file(made / "batch0001.pdf", work / "ProcessIn" / "batch.pdf");

  std::mt19937 random(20261213);
  for (int round = 0; round < kKills; ++round) {
    const std::chrono::duration<double> moment(
        std::uniform_real_distribution<double>(0.0, fullRun)(random));
    {
      Child child({MARKWISE_CLI, "process", "--workdir", work.string()}, root / "run-out.txt",
                  root / "run-err.txt");
      ASSERT_TRUE(child.started());
      std::this_thread::sleep_for(moment);
      ::kill(child.pid(), SIGKILL);
      child.Wait();
    }
    const std::string when = "kill after " + std::to_string(moment.count()) + " s";
    const bool documentIn = fs::exists(work / "ProcessIn" / "batch.pdf");
    const bool documentOut = fs::exists(work / "ProcessOut" / "batch.pdf");
    EXPECT_NE(documentIn, documentOut) << when;
    if (documentIn) EXPECT_EQ(ReadText(work / "ProcessIn" / "batch.pdf"), document) << when;
    for (const std::string& name : FilesIn(work / "ProcessIn")) {
      if (name == "batch.pdf" || IsAtomicTempName(name)) continue;
      ASSERT_TRUE(whole.contains(name)) << when << ": stray " << name;
      EXPECT_EQ(ReadText(work / "ProcessIn" / name), whole[name]) << when << ": " << name;
    }
    if (documentOut) break;  // the split is done: the kills of the crash test take it on
  }

  ASSERT_EQ(Process(), 0) << err;
  std::set<std::string> out;
  for (const std::string& name : FilesIn(work / "ProcessOut")) out.insert(name);
  EXPECT_TRUE(out.contains("batch.pdf"));
  for (const auto& [name, bytes] : whole) {
    EXPECT_TRUE(out.contains(name)) << name;
    EXPECT_TRUE(out.contains(fs::path(name).stem().string() + ".xml")) << name;
  }
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
}

}  // namespace
}  // namespace markwise
