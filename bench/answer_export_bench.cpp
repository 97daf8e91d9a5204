// Export of 10 000 results of a 200-bubble answer sheet with questions, next
// to parsing the same result files: the export reads every file once, so its
// cost should stay within twice the parsing.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/analysis/question_proposal.h"
#include "engine/formats/answer_export.h"
#include "engine/formats/csv_text.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/profile_questions.h"
#include "engine/storage/folder_listing.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
// Ten thousand result files. Both benchmarks also multiply their iteration count by this number,
// so items per second from parsing and from exporting compare directly, per result file.
constexpr int kResults = 10000;

// A working folder with the answer sheet's profile, grouped into questions,
// and kResults results of one mark per question (now and then none or two).
class Batch {
 public:
  // The whole batch is built once, before either benchmark times anything. When mkdtemp fails, the
  // constructor returns with root_ empty and writes no files.
  Batch() {
    std::string pattern = (fs::temp_directory_path() / "markwise-export-bench-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX of the buffer in place, so the folder's real name is
    // read back from pattern.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    fs::create_directories(root_ / "Profiles");
    fs::create_directories(root_ / "ProcessOut");
    const formgen::GroundTruth blank =
        formgen::RenderForm(formgen::StandardLayout(0), formgen::RenderOptions{}).truth;
    const std::string profilePath = (root_ / "Profiles" / "answers.bsp").string();
    // The temporary stream is flushed and closed at the end of this statement, so the profile is
    // complete on disk before the next lines read it back by its path.
    std::ofstream(profilePath) << formgen::ProfileXml(blank, "answers", "", true);
    QuestionProposal proposal;
    // The returned profile's Verariz supplies the bubbles, and every result below holds one mark
    // for each of them.
    const Profile profile = *StoreProposedQuestions(profilePath, proposal);
    // The fixed seed makes every run write the same marks, so timings of different runs compare.
    std::mt19937 random(3);
    for (int page = 0; page < kResults; ++page) {
      FormResult result;
      result.profile = "answers";
      result.image = "scan" + std::to_string(page) + ".tif";
      result.confidence = 95;
      for (const OmrBubble& bubble : profile.Verariz) {
        // About one bubble in five is marked: a filled bubble's value falls in 700..779 and an
        // empty one's in 0..59.
        const bool filled = random() % 5 == 0;
        result.marks.push_back(
            {bubble.Name,
             {1, -1},
             filled,
             static_cast<std::int32_t>(filled ? 700 + random() % 80 : random() % 60)});
      }
      WriteFormResult((root_ / "ProcessOut" / ("scan" + std::to_string(page) + ".xml")).string(),
                      result);
    }
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor that runs at
  // program exit.
  ~Batch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The trailing slash lets callers append a file name directly, as folder + file does in
  // BM_ParseResults.
  std::string Folder(const char* name) const { return (root_ / name).string() + "/"; }

 private:
  fs::path root_;
};

// The function-local static is built on first use and shared by both benchmarks, so the ten
// thousand files are written once per run.
const Batch& TheBatch() {
  static const Batch batch;
  return batch;
}

void BM_ParseResults(benchmark::State& state) {
  const std::string folder = TheBatch().Folder("ProcessOut");
  for (auto _ : state) {
    std::size_t marks = 0;
    for (const std::string& file : ListFilesWithExtension(folder, "xml", Links::Leave)) {
      pugi::xml_document document;
      const Expected<pugi::xml_node> root = LoadResultDocument(folder + file, document);
      // A file that fails to load adds no marks and is not reported, so only successful parses are
      // counted.
      if (root)
        marks += static_cast<std::size_t>(
            std::distance(ResultMarks(*root).begin(), ResultMarks(*root).end()));
    }
    benchmark::DoNotOptimize(marks);
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
// Each iteration reads all ten thousand files, so the count is fixed at three rather than left to
// the library's automatic choice.
BENCHMARK(BM_ParseResults)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsv(benchmark::State& state) {
  ExportRequest request;
  request.sources = {{"ProcessOut", TheBatch().Folder("ProcessOut"), true}};
  request.profilesFolder = TheBatch().Folder("Profiles");
  request.bubbleRows = false;
  for (auto _ : state) {
    const ExportBook book = BuildExport(request);
    std::size_t bytes = 0;
    // Summing the CSV sizes keeps the serialised text in use, so the conversion to text is timed
    // along with BuildExport.
    for (const AnswerTable& table : book.answers) bytes += CsvText(table).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace markwise
