#include "app/mark_display.h"

#include <string>

#include "app/main_window.h"

namespace markwise {

// The marks carry the names and places the drawing needs; the profile is
// there for callers that draw more of it.
void ShowReadMarks(MainWindow& window, [[maybe_unused]] const Profile& profile,
                   const std::vector<ReadMark>& marks) {
  const bool show = window.settings.DisplayDuringProcess;
  KeyedList& list = window.screen.lvwSettings;
  if (show || window.state.ReviewMode) list.Clear();
  if (!show) return;
  PageView& view = window.screen.ImgEdit1;
  const double zoom = view.Zoom();
  const std::int32_t height = window.page.image.height;
  for (std::size_t j = 0; j < marks.size(); ++j) {
    const ReadMark& mark = marks[j];
    const std::string number = std::to_string(j);
    const std::string key = "OMR" + number;
    list.AddItem(list.ItemCount() + 1, key, mark.Name);
    list.SetSubItemText(key, 2, mark.Checked ? "1" : "0");
    view.SelectTool(mark.Checked ? MarkTool::MarkedCircle : MarkTool::UnmarkedCircle);
    // One mark per group: a mark left from an earlier reading goes first.
    view.DeleteGroup(number);
    view.StartGroup(number);
    view.UseGroup(number);
    const MarkSquare square =
        MarkSquareInView(mark.cx, mark.cy, mark.r, height, zoom, view.ScrollX(), view.ScrollY());
    view.DrawMark(square.left, square.top, square.width, square.height);
  }
  view.SelectTool(MarkTool::Select);
}

}  // namespace markwise
