#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/fakes/fake_screen.h"
#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_mode.h"
#include "decode/freeimage_bitmap.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/scratch_folder.h"
#include "engine/storage/clock.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/work_folders.h"

namespace markwise::reviewtest {

struct FixedClock final : Clock {
  LocalTime Now() const override { return {2024, 5, 6, 9, 30, 0}; }
};

// One mark of a result file as a test writes it.
struct Mark {
  std::string name;
  Shift shift;
  bool checked = false;
};

// A blank one-bit page; a resolution of 0 writes none (a GIF has none at all).
inline void PutPage(const std::string& path, int width, int height, int dpi) {
  InitialiseImageLibrary();
  FiBitmap page(FreeImage_Allocate(width, height, 1));
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  const auto dpm = static_cast<unsigned>(dpi > 0 ? dpi / 0.0254 + 0.5 : 0);
  FreeImage_SetDotsPerMeterX(page.get(), dpm);
  FreeImage_SetDotsPerMeterY(page.get(), dpm);
  const std::string extension = UpperAscii(ExtensionOf(path));
  if (extension == "PNG") {
    FiBitmap grey(FreeImage_ConvertToGreyscale(page.get()));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, grey.get(), path.c_str(), 0));
  } else if (extension == "GIF") {
    ASSERT_TRUE(FreeImage_Save(FIF_GIF, page.get(), path.c_str(), 0));
  } else {
    ASSERT_TRUE(SaveGroup4Tiff(page.get(), path));
  }
}

// Bubbles Q0, Q1, ... in rows of five, 40 pixels apart, radius 10.
inline Profile GridProfile(const std::string& name, int count, int dpi) {
  Profile profile;
  profile.Name = name;
  profile.Active = true;
  profile.DPI_X = dpi;
  profile.DPI_Y = dpi;
  for (int i = 0; i < count; ++i) {
    OmrBubble bubble;
    bubble.Name = "Q" + std::to_string(i);
    bubble.L = static_cast<std::int16_t>(40 + (i % 5) * 40);
    bubble.T = static_cast<std::int16_t>(40 + (i / 5) * 40);
    bubble.R = 10;
    bubble.RingLength = RingLengthOf(bubble);
    profile.Verariz.push_back(bubble);
  }
  profile.Count = static_cast<std::int16_t>(count);
  return profile;
}

// The marks of a result file for a profile: shift (1, -1) each, the given
// bubbles checked.
inline std::vector<Mark> MarksFor(const Profile& profile, const std::set<int>& checked) {
  std::vector<Mark> marks;
  for (std::size_t i = 0; i < profile.Verariz.size(); ++i) {
    marks.push_back({profile.Verariz[i].Name, Shift{1, -1}, checked.contains(static_cast<int>(i))});
  }
  return marks;
}

inline std::string ResultText(const std::string& profile, const std::string& image, bool reviewed,
                              int confidence, const std::vector<Mark>& marks) {
  FormResult result;
  result.profile = profile;
  result.image = image;
  result.reviewed = reviewed;
  result.confidence = static_cast<std::int16_t>(confidence);
  result.count = static_cast<std::int16_t>(marks.size());
  for (const Mark& mark : marks) result.marks.push_back({mark.name, mark.shift, mark.checked});
  return FormatFormResult(result);
}

// A working folder with its eight sub-folders and the main window over fakes,
// its tool bars set up, in profile mode.
class ReviewTest : public ::testing::Test {
 protected:
  ReviewTest() : settings(SettingsIn(scratch)), window(fake.screen, settings, clock) {
    window.toolBars.CreateToolbarButtons();
    // As wide as the test pages: a form opened fitted to the width is at 100 %.
    fake.ImgEdit1.viewWidth = 300;
    fake.transcript.Clear();
  }

  static AppSettings SettingsIn(const ScratchFolder& folder) {
    AppSettings settings;
    settings.WorkDir = folder.path().string();
    fakes::FakePrompt quiet;
    EXPECT_TRUE(CreateWorkFolders(settings.WorkDir, quiet));
    return settings;
  }

  std::string Out(const std::string& name) const { return window.folders.ProcessOut + name; }
  std::string In(const std::string& name) const { return window.folders.ProcessIn + name; }
  std::string Final(const std::string& name) const { return window.folders.ProcessFinal + name; }
  std::string Reject(const std::string& name) const { return window.folders.ProcessReject + name; }

  void AddProfile(Profile profile) {
    if (profile.Active) ++window.profiles.ActiveProfileCount;
    ++window.profiles.ProfileCount;
    window.profiles.profiles.push_back(std::move(profile));
    window.state.ProfileCount = window.profiles.ProfileCount;
    window.state.ActiveProfileCount = window.profiles.ActiveProfileCount;
  }
  const Profile& ProfileAt(std::size_t index) const { return window.profiles.profiles[index]; }

  void PutResult(const std::string& name, const std::string& text) { WriteBytes(Out(name), text); }

  // A form: its page in ProcessOut and its result file beside it.
  void PutForm(const std::string& base, const std::string& profile, const std::vector<Mark>& marks,
               bool reviewed = false, int confidence = 90, const std::string& extension = "tif",
               int dpi = 200) {
    PutPage(Out(base + "." + extension), 300, 400, dpi);
    PutResult(base + ".xml",
              ResultText(profile, base + "." + extension, reviewed, confidence, marks));
  }

  // The "Review" button clicked as the operator clicks it.
  void ClickReview() {
    ASSERT_TRUE(fake.MainToolbar.Click("Review"));
    OnReviewCommand(window, [] { return true; });
  }

  // The process log's lines without their times.
  std::vector<std::string> ProcessLog() const {
    const std::string path = window.folders.Log + "/MarkwiseVerariz-Process-20240506.Log";
    std::vector<std::string> lines;
    std::string text = ReadBytes(path);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      lines.push_back(line.size() > 12 ? line.substr(12) : line);
      start = end + 2;
    }
    return lines;
  }

  // Every file under the working folder with its content; the folder's lock
  // file says who last held it, which is no page, result or profile.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = std::filesystem::relative(entry.path(), scratch.path()).string();
      if (relative.starts_with("Log/") || relative.starts_with("Temp/")) continue;
      if (relative == kFolderLockName) continue;
      files[relative] = ReadBytes(entry.path().string());
    }
    return files;
  }

  ScratchFolder scratch;
  fakes::FakeScreen fake;
  FixedClock clock;
  AppSettings settings;
  MainWindow window;
};

}  // namespace markwise::reviewtest
