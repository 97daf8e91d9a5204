/*
 * Stands in for the page view. It keeps the shown page's size and zoom, the current drawing tool,
 * and marks gathered into named groups. ShowFile and ShowPage set the page size that ShownWidth
 * and FitTo compute from. Marks go into whichever group StartGroup or UseGroup made current, each
 * taking the tool selected at the time it is drawn, so tests compare groups and the transcript to
 * see what was drawn.
 */
#pragma once

#include <FreeImage.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/fakes/transcript.h"
#include "app/page_view.h"
#include "decode/freeimage_bitmap.h"
#include "engine/analysis/numeric.h"

namespace markwise::fakes {

// Any mode other than WholePage prints as PageWidth.
inline std::string Str(FitMode mode) {
  return mode == FitMode::WholePage ? "WholePage" : "PageWidth";
}

inline std::string Str(MarkTool tool) {
  switch (tool) {
    case MarkTool::Select:
      return "Select";
    case MarkTool::MarkedCircle:
      return "MarkedCircle";
    case MarkTool::UnmarkedCircle:
      return "UnmarkedCircle";
  }
  // Reached only for a value outside the three named tools.
  return "?";
}

// One drawn rectangle in image pixels, with style recording the tool in use when it was drawn.
struct FakeMark {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  MarkTool style = MarkTool::Select;
  bool operator==(const FakeMark&) const = default;
};

struct PageSize {
  int width = 0;
  int height = 0;
};

// A page view that keeps its marks by group. The size of a shown page comes from
// pageSizes when the test names the file there, else from the image file itself.
// FitTo fits into a window of viewWidth x viewHeight view pixels.
class FakePageView final : public PageView, public Recorder {
 public:
  explicit FakePageView(std::string name = "PageView") : Recorder(std::move(name)) {}
  FakePageView(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  // Keyed by the exact path string passed to ShowFile.
  std::map<std::string, PageSize> pageSizes;
  int viewWidth = 800;
  int viewHeight = 600;
  int scrollX = 0;
  int scrollY = 0;

  std::string shownFile;
  PageSize page;
  // A percentage: 100 shows the page at its own size.
  double zoom = 100;
  MarkTool tool = MarkTool::Select;
  std::string currentGroup;
  std::string selectedGroup;
  std::vector<std::string> selectedGroups;
  std::vector<std::string> highlighted;  // the groups framed as one place
  std::map<std::string, std::vector<FakeMark>> groups;
  // Counts Render calls, so tests can check how often the page was redrawn.
  int renders = 0;

  // The marks of a group; none when it does not exist.
  std::vector<FakeMark> MarksIn(const std::string& group) const {
    const auto found = groups.find(group);
    return found == groups.end() ? std::vector<FakeMark>{} : found->second;
  }
  bool HasGroup(const std::string& group) const { return groups.contains(group); }
  int MarkCount() const {
    int count = 0;
    for (const auto& [group, marks] : groups) count += static_cast<int>(marks.size());
    return count;
  }

  void ShowFile(std::string_view path) override {
    Record("ShowFile(" + std::string(path) + ")");
    shownFile = path;
    // The size is looked up once, when the file is shown; changing pageSizes afterwards does not
    // change it. Groups are kept.
    page = SizeOf(shownFile);
  }
  void ShowPage(const BilevelImage& image) override {
    Record("ShowPage(" + std::to_string(image.width) + "x" + std::to_string(image.height) + ")");
    // A page shown from memory has no file, so ShownFile reports an empty string.
    shownFile.clear();
    page = {image.width, image.height};
  }
  void Render() override {
    Record("Render");
    ++renders;
  }
  std::string ShownFile() const override { return shownFile; }
  void ClearView() override {
    Record("ClearView");
    // Zoom, tool, selectedGroups and highlighted are kept.
    shownFile.clear();
    page = {};
    groups.clear();
    currentGroup.clear();
    selectedGroup.clear();
  }
  int ImageHeight() const override { return page.height; }
  int ShownWidth() const override {
    // For example, a page 1700 wide at zoom 50 shows 850 wide.
    return static_cast<int>(RoundHalfEven(page.width * zoom / 100));
  }
  double Zoom() const override { return zoom; }
  void SetZoom(double percent) override {
    Record("Zoom=" + Str(percent));
    zoom = percent;
  }
  void FitTo(FitMode mode) override {
    Record("FitTo(" + Str(mode) + ")");
    // Without a page, the zoom stays as it was.
    if (page.width <= 0 || page.height <= 0) return;
    const double byWidth = 100.0 * viewWidth / page.width;
    const double byHeight = 100.0 * viewHeight / page.height;
    // For a 1000 x 3000 page in the 800 x 600 view, byWidth is 80 and byHeight is 20, so PageWidth
    // gives 80 and WholePage the smaller, 20.
    zoom = mode == FitMode::PageWidth ? byWidth : std::min(byWidth, byHeight);
  }
  int ScrollX() const override { return scrollX; }
  int ScrollY() const override { return scrollY; }
  void SelectTool(MarkTool code) override {
    Record("SelectTool(" + Str(code) + ")");
    tool = code;
  }
  void StartGroup(std::string_view group) override {
    Record("StartGroup(" + std::string(group) + ")");
    // Creates the group empty if absent, but keeps the marks of a group that already exists.
    groups[std::string(group)];
    currentGroup = group;
  }
  // Unlike StartGroup, this does not create the group; DrawMark creates it with the first mark.
  void UseGroup(std::string_view group) override {
    Record("UseGroup(" + std::string(group) + ")");
    currentGroup = group;
  }
  void SelectGroup(std::string_view group) override {
    Record("SelectGroup(" + std::string(group) + ")");
    selectedGroup = group;
    selectedGroups = {selectedGroup};
  }
  void SelectGroups(const std::vector<std::string>& chosen) override {
    std::string shown;
    for (const std::string& group : chosen) shown += (shown.empty() ? "" : ",") + group;
    Record("SelectGroups(" + shown + ")");
    selectedGroups = chosen;
    // The first chosen group becomes the current selection, or none if the list is empty.
    selectedGroup = chosen.empty() ? "" : chosen.front();
  }
  void HighlightGroups(const std::vector<std::string>& list) override {
    std::string joined;
    for (const std::string& group : list) joined += (joined.empty() ? "" : ", ") + group;
    Record("HighlightGroups(" + joined + ")");
    highlighted = list;
  }
  void DeleteGroup(std::string_view group) override {
    Record("DeleteGroup(" + std::string(group) + ")");
    // Only the current and selected names are cleared; selectedGroups and highlighted keep the
    // name.
    groups.erase(std::string(group));
    if (currentGroup == group) currentGroup.clear();
    if (selectedGroup == group) selectedGroup.clear();
  }
  void DeleteSelectedMarks() override {
    Record("DeleteSelectedMarks");
    const auto found = groups.find(selectedGroup);
    // The group's marks go but the group stays, so HasGroup is still true.
    if (found != groups.end()) found->second.clear();
    selectedGroup.clear();
  }
  void DrawMark(int left, int top, int width, int height) override {
    Record("DrawMark(" + std::to_string(left) + "," + std::to_string(top) + "," +
           std::to_string(width) + "," + std::to_string(height) + ")");
    // Marks go to currentGroup even when it is empty, which makes a group named by the empty
    // string.
    groups[currentGroup].push_back(FakeMark{left, top, width, height, tool});
  }

 private:
  PageSize SizeOf(const std::string& path) const {
    const auto scripted = pageSizes.find(path);
    // A scripted size wins, even for a file that does not exist.
    if (scripted != pageSizes.end()) return scripted->second;
    std::error_code error;
    // A missing path or file gives a 0 x 0 page.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    InitialiseImageLibrary();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) return {};
    // FIF_LOAD_NOPIXELS reads only the header, which is enough for the size.
    const FiBitmap bitmap = LoadBitmapAs(path, format, FIF_LOAD_NOPIXELS);
    if (!bitmap) return {};
    return {static_cast<int>(FreeImage_GetWidth(bitmap.get())),
            static_cast<int>(FreeImage_GetHeight(bitmap.get()))};
  }
};

}  // namespace markwise::fakes
