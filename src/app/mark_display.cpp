/*
 * Draws the marks read from a page as circles in the page view and lists them in the bubble list,
 * keyed and grouped by bubble index.
 */
#include "app/mark_display.h"

#include "app/main_window.h"

namespace markwise {

namespace {
// The bubble list's "Val" column, which holds "1" or "0".
constexpr int kValColumn = 2;
}  // namespace

std::string MarkKey(std::size_t j) {
  return "OMR" + std::to_string(j);
}

void ShowReadMarks(PageView& view, KeyedList& bubbleList, const std::vector<ReadMark>& marks,
                   std::int32_t pageHeight) {
  // Zoom and scroll are read once, so every circle of this call uses the same view geometry.
  const double zoom = view.Zoom();
  const auto scrollX = static_cast<double>(view.ScrollX());
  const auto scrollY = static_cast<double>(view.ScrollY());
  for (std::size_t j = 0; j < marks.size(); ++j) {
    const ReadMark& mark = marks[j];
    const std::string key = MarkKey(j);
    // A position of ItemCount() + 1 appends the row after any rows already there.
    bubbleList.AddItem(bubbleList.ItemCount() + 1, key, mark.Name);
    bubbleList.SetSubItemText(key, kValColumn, mark.Checked ? "1" : "0");

    const std::string group = std::to_string(j);
    view.SelectTool(mark.Checked ? MarkTool::MarkedCircle : MarkTool::UnmarkedCircle);
    // The group is deleted before it is created again, so a second reading of the same page leaves
    // one circle per bubble.
    view.DeleteGroup(group);
    view.StartGroup(group);
    view.UseGroup(group);
    const MarkSquare square =
        MarkSquareInView(mark.cx, mark.cy, mark.r, pageHeight, zoom, scrollX, scrollY);
    view.DrawMark(square.left, square.top, square.width, square.height);
  }
  // The circle tools only set the style of drawn marks; without this, the operator's next click on
  // the view would still draw a circle.
  view.SelectTool(MarkTool::Select);
}

// The marks carry the names and places the drawing needs; the profile is
// there for callers that draw more of it.
void ShowReadMarks(MainWindow& window, [[maybe_unused]] const Profile& profile,
                   const std::vector<ReadMark>& marks) {
  const bool show = window.settings.DisplayDuringProcess;
  KeyedList& list = window.screen.lvwSettings;
  // In review mode the list is emptied even when nothing is drawn, so rows from the page before do
  // not stay.
  if (show || window.state.ReviewMode) list.Clear();
  if (!show) return;
  ShowReadMarks(window.screen.ImgEdit1, list, marks, window.page.image.height);
}

}  // namespace markwise
