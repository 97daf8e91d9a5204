#pragma once

// A main window on fake controls over a real working folder, for the tests of
// the profile operations: profiles, images and logs are real files.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/fakes/fake_screen.h"
#include "app/main_window.h"
#include "decode/freeimage_bitmap.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/scratch_folder.h"
#include "engine/storage/work_folders.h"

namespace markwise::testing {

struct NoonClock final : Clock {
  LocalTime Now() const override { return LocalTime{2026, 3, 14, 12, 0, 0}; }
};

// One bubble as a test writes it into a profile file.
struct BubbleSpec {
  int L = 0;
  int T = 0;
  int R = 14;
  std::string name;  // empty: no Name attribute at all
};

// A rectangle of ink, in pixels from the top-left corner.
struct InkBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class ProfileWindow : public ::testing::Test {
 protected:
  ProfileWindow() {
    InitialiseImageLibrary();
    settings.WorkDir = scratch.path().string();
    SilentPrompt quiet;
    CreateWorkFolders(settings.WorkDir, quiet);
    window = std::make_unique<MainWindow>(fake.screen, settings, clock);
    window->toolBars.CreateToolbarButtons();
    fake.transcript.Clear();
  }

  MainWindow& Window() { return *window; }
  const WorkFolders& Folders() const { return window->folders; }

  // Writes Profiles/{file} naming `image`; activeAttribute "" leaves Active out.
  std::string PutProfile(const std::string& file, const std::string& image,
                         std::string_view activeAttribute = "1",
                         const std::vector<BubbleSpec>& bubbles = {}) const {
    std::string text =
        "<Markwise Profile=\"" + file + "\" Image=\"" + image + "\" DPI_X=\"300\" DPI_Y=\"300\"";
    if (!activeAttribute.empty()) text += " Active=\"" + std::string(activeAttribute) + "\"";
    text += "><OMRs Count=\"" + std::to_string(bubbles.size()) + "\">";
    int id = 0;
    for (const BubbleSpec& bubble : bubbles) {
      text += "<OMR ID=\"" + std::to_string(++id) + "\" L=\"" + std::to_string(bubble.L) +
              "\" T=\"" + std::to_string(bubble.T) + "\" R=\"" + std::to_string(bubble.R) +
              "\" B=\"0\"" + (bubble.name.empty() ? "" : " Name=\"" + bubble.name + "\"") + "/>";
    }
    text += "</OMRs></Markwise>";
    const std::string path = Folders().Profiles + file;
    WriteBytes(path, text);
    return path;
  }

  // A white page of the given size with the boxes in ink, one bit per pixel,
  // ink as the set bit.
  static FiBitmap InkPage(int width, int height, const std::vector<InkBox>& boxes) {
    FiBitmap page(FreeImage_Allocate(width, height, 1));
    RGBQUAD* palette = FreeImage_GetPalette(page.get());
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    for (const InkBox& box : boxes) {
      for (int y = box.top; y < box.top + box.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(page.get(), height - 1 - y);
        for (int x = box.left; x < box.left + box.width; ++x) {
          row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
        }
      }
    }
    return page;
  }

  // An eight-bit grey page, white with the boxes black, saved as JPEG or PNG.
  std::string PutGreyImage(const std::string& name, FREE_IMAGE_FORMAT format, int width, int height,
                           const std::vector<InkBox>& boxes) const {
    const FiBitmap bilevel = InkPage(width, height, boxes);
    const FiBitmap grey(FreeImage_ConvertToGreyscale(bilevel.get()));
    const std::string path = Folders().ProfileImages + name;
    EXPECT_TRUE(FreeImage_Save(format, grey.get(), path.c_str(), 0)) << path;
    return path;
  }

  // A TIFF with one page per entry, each with its boxes in ink.
  std::string PutTiff(const std::string& name, int width, int height,
                      const std::vector<std::vector<InkBox>>& pages) const {
    const std::string path = Folders().ProfileImages + name;
    FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE);
    EXPECT_NE(file, nullptr);
    for (const std::vector<InkBox>& boxes : pages) {
      const FiBitmap page = InkPage(width, height, boxes);
      FreeImage_AppendPage(file, page.get());
    }
    FreeImage_CloseMultiBitmap(file, TIFF_CCITTFAX4);
    return path;
  }

  // The profile log's messages, without their times.
  std::vector<std::string> ProfileLog() const {
    const std::string text = ReadBytes(window->profileLog.PathFor(clock.Now()));
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      const std::string line = text.substr(start, end - start);
      messages.push_back(line.size() > 12 ? line.substr(12) : "");  // "12:00:00 PM "
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return messages;
  }
  bool Logged(std::string_view message) const {
    for (const std::string& line : ProfileLog()) {
      if (line == message) return true;
    }
    return false;
  }
  bool LoggedContaining(std::string_view piece) const {
    for (const std::string& line : ProfileLog()) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  }

  ScratchFolder scratch;
  AppSettings settings;
  NoonClock clock;
  fakes::FakeScreen fake;
  std::unique_ptr<MainWindow> window;
};

// Ink as the page shows it: the palette entry of the pixel's bit is dark.
inline bool LooksInked(FIBITMAP* page, int x, int y) {
  const BYTE* row =
      FreeImage_GetScanLine(page, static_cast<int>(FreeImage_GetHeight(page)) - 1 - y);
  const bool bit = (row[x / 8] & (0x80 >> (x % 8))) != 0;
  return FreeImage_GetPalette(page)[bit ? 1 : 0].rgbRed < 128;
}

// The stored bit at (x, y), y counted from the top.
inline bool BitSet(FIBITMAP* page, int x, int y) {
  const BYTE* row =
      FreeImage_GetScanLine(page, static_cast<int>(FreeImage_GetHeight(page)) - 1 - y);
  return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

}  // namespace markwise::testing
