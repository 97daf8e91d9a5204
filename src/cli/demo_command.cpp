/*
 * Builds a working folder to practise on. After checking the options it makes the folder tree and
 * renders the standard layout blank as the profile image. It then renders each numbered page into
 * ProcessIn with a seed, random fills, shifts, rotation, dpi and file type that come only from the
 * page number. Any page that cannot be written stops the run with status 1, and misuse gives 2. No
 * settings store is used at all.
 */
#include <filesystem>
#include <iostream>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/storage/work_folders.h"
#include "formgen/form_generator.h"
#include "formgen/seeded_random.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kDemoHelp =
    "Usage: markwise-cli demo --workdir DIR [--pages N]\n"
    "\n"
    "Makes a working folder to try Markwise with: a blank answer sheet in\n"
    "DIR/ProfileImages (answers.tif) and N filled-in scans of it in DIR/ProcessIn,\n"
    "some shifted, one at 200 dpi, a few as PNG and JPG. Then: \"New\" (or\n"
    "markwise-cli create-profile) with answers.tif, \"Process\", \"Review\".\n"
    "\n"
    "  --workdir DIR   the folder to make (or add to)\n"
    "  --pages N       how many filled-in scans, 1 to 1000 (default: 24)\n"
    "\n"
    "The settings are neither read nor written.\n";

constexpr int kMostPages = 1000;

// The extension of page i: mostly Group 4 TIFFs as scanners write them.
const char* DemoExtension(int i) {
  // With i % 8, pages 3, 11, 19 and so on are PNG, pages 6, 14, 22 and so on are JPG, and the
  // other six of every eight stay TIFF.
  if (i % 8 == 3) return ".png";
  if (i % 8 == 6) return ".jpg";
  return ".tif";
}

bool SaveDemoPage(const formgen::FormLayout& layout, const formgen::RenderOptions& options,
                  const std::string& path) {
  const formgen::Page page = formgen::RenderForm(layout, options);
  std::string reason;
  // A render that yields no bitmap is reported as a failure too, with the reason left empty.
  if (page.bitmap && formgen::SavePage(page.bitmap.get(), path, &reason)) return true;
  std::cerr << "markwise-cli demo: cannot write " << path << ": " << reason << "\n";
  return false;
}

}  // namespace

int DemoCommand(const std::vector<std::string>& words) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir", "pages"}, {"help"}, error);
  if (!args) {
    std::cerr << "markwise-cli demo: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kDemoHelp;
    return 0;
  }
  const auto workdir = args->Value("workdir");
  if (!workdir || !args->Positionals().empty()) {
    std::cerr << "markwise-cli demo: give --workdir DIR and nothing else (see --help)\n";
    return 2;
  }
  // Without --pages, the text 24 goes through the same 1 to kMostPages check as a given value.
  const auto pages = ParseBoundedInt(args->Value("pages").value_or("24"), 1, kMostPages);
  if (!pages) {
    std::cerr << "markwise-cli demo: --pages takes a whole number from 1 to " << kMostPages << "\n";
    return 2;
  }
  std::error_code ec;
  // Errors from absolute and create_directories only go to ec and are not acted on; only a failing
  // CreateWorkFolders below ends the command.
  const std::string root = std::filesystem::absolute(*workdir, ec).lexically_normal().string();
  std::filesystem::create_directories(root, ec);
  SilentPrompt prompt;
  if (!CreateWorkFolders(root, prompt)) {
    std::cerr << "markwise-cli demo: cannot make the working folders in " << root << "\n";
    return 1;
  }
  const WorkFolders folders = WorkFoldersOf(root);
  const formgen::FormLayout layout = formgen::StandardLayout(0);
  // The blank form gets default RenderOptions, with none of the per-page variations set in the
  // loop.
  if (!SaveDemoPage(layout, formgen::RenderOptions{}, folders.ProfileImages + "answers.tif")) {
    return 1;
  }
  for (int i = 1; i <= *pages; ++i) {
    formgen::RenderOptions options;
    options.seed = formgen::MixSeed(2026, static_cast<std::uint64_t>(i));
    options.filled = formgen::RandomFills(layout.bubbles.size(), 0.2, options.seed);
    // For page 1, shiftX is 7 - 15 = -8 and shiftY is 11 - 12 = -1; overall shiftX stays in
    // -15..15 and shiftY in -12..12.
    options.shiftX = (i * 7) % 31 - 15;
    options.shiftY = (i * 11) % 25 - 12;
    // As i % 5 runs 0 to 4, rotation steps through -0.5, -0.25, 0, 0.25, 0.5, so page 1 gets
    // -0.25.
    options.rotation = (i % 5 - 2) * 0.25;
    // Pages 12, 24, 36 and so on are rendered at 200 dpi.
    if (i % 12 == 0) options.dpi = 200;
    // A single zero is added only below 10, giving scan01 to scan09, then scan10, and scan100
    // upward as written.
    const std::string name = "scan" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    if (!SaveDemoPage(layout, options, folders.ProcessIn + name + DemoExtension(i))) return 1;
  }
  // The absolute folder path is the only output on success.
  std::cout << root << "\n";
  return 0;
}

}  // namespace markwise::cli
