/*
 * Fake thumbnail strip whose thumbnail count comes from the file named in StripFile: a test's
 * entry in pagesPerFile if there is one, else the page count FreeImage reads from that TIFF on
 * disk. Loading a file clears the selection; the caption pattern is kept as given and expanded per
 * thumbnail by CaptionOf. Each setter records a transcript line and stores the value for the test
 * to read.
 */
#pragma once

#include <FreeImage.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/fakes/transcript.h"
#include "app/thumbnail_strip.h"
#include "decode/freeimage_bitmap.h"

namespace markwise::fakes {

// A thumbnail strip. Its thumbnails are the pages of the strip file: the count
// the test gives in pagesPerFile, else the pages of the TIFF file itself.
class FakeThumbnailStrip final : public ThumbnailStrip, public Recorder {
 public:
  explicit FakeThumbnailStrip(std::string name = "ThumbnailStrip") : Recorder(std::move(name)) {}
  FakeThumbnailStrip(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  // Keyed by the exact path string passed to StripFile; an entry wins over the disk, so a test can
  // name a file that does not exist.
  std::map<std::string, int> pagesPerFile;

  std::string file;
  int thumbnails = 0;
  std::string caption;
  std::set<int> selected;
  std::string toolTip;
  bool visible = true;

  // The caption thumbnail n shows.
  std::string CaptionOf(int number) const {
    // Each '#' becomes the thumbnail's number and each '*' the count: "Profile # of *" for
    // thumbnail 2 of 3 gives "Profile 2 of 3".
    std::string text;
    for (char c : caption) {
      if (c == '#') {
        text += std::to_string(number);
      } else if (c == '*') {
        text += std::to_string(thumbnails);
      } else {
        text += c;
      }
    }
    return text;
  }

  void StripFile(std::string_view path) override {
    Record("StripFile(" + std::string(path) + ")");
    file = path;
    // The count is taken once here; a later change to pagesPerFile or to the file shows only after
    // StripFile is called again.
    thumbnails = PagesOf(file);
    // Selected numbers belonged to the previous file's thumbnails.
    selected.clear();
  }
  void ThumbCaption(std::string_view pattern) override {
    Record("ThumbCaption(" + std::string(pattern) + ")");
    caption = pattern;
  }
  void ClearThumbSelection() override {
    Record("ClearThumbSelection");
    selected.clear();
  }
  void ThumbSelected(int number) override {
    Record("ThumbSelected(" + std::to_string(number) + ")");
    selected.insert(number);
  }
  int ThumbCount() const override { return thumbnails; }
  void SetToolTip(std::string_view text) override {
    Record("ToolTip=" + std::string(text));
    toolTip = text;
  }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override {
    // Str(bool) writes "true" or "false", as "ImgThumbnail1.Visible=false".
    Record("Visible=" + Str(value));
    visible = value;
  }

 private:
  int PagesOf(const std::string& path) const {
    const auto scripted = pagesPerFile.find(path);
    if (scripted != pagesPerFile.end()) return scripted->second;
    // The error_code overload makes a missing or unreachable path count 0 pages instead of
    // throwing.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return 0;
    // Called before the first FreeImage call in this fake.
    InitialiseImageLibrary();
    // Opened with create_new FALSE and read_only TRUE, so the test's file is neither created nor
    // changed.
    FIMULTIBITMAP* pages = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE);
    if (pages == nullptr) return 0;
    const int count = FreeImage_GetPageCount(pages);
    // The handle is closed before returning; a file FreeImage cannot open as TIFF counts 0.
    FreeImage_CloseMultiBitmap(pages);
    return count;
  }
};

}  // namespace markwise::fakes
