#include "app/profile_view.h"

#include <string>
#include <vector>

#include "app/bubble_details.h"

namespace markwise {

void PrepareBubbleList(KeyedList& list) {
  list.Clear();
  // The review's and the run's columns go; so do the question columns,
  // which the profile shown next brings back if it groups its bubbles.
  if (list.ColumnCount() > 1) {
    ShapeBubbleColumns(list, {});
    list.SetColumnWidth(1, kBubbleNameColumnWidth);
  }
}

void ShowProfileVerariz(MainWindow& window) {
  PageView& view = window.screen.ImgEdit1;
  KeyedList& list = window.screen.lvwSettings;
  ProgressBar& progress = window.screen.ProgressBar1;
  CurrentProfile& profile = window.current;

  view.SelectTool(MarkTool::MarkedCircle);
  profile.bubbles.assign(1, OmrBubble{});
  list.Clear();
  // A document that was read has been checked; one that is not open shows nothing.
  const Expected<std::vector<StoredBubble>> stored = ReadStoredBubbles(profile);
  const std::vector<StoredBubble> none;
  const std::vector<StoredBubble>& bubbles = stored ? *stored : none;
  // Count never exceeds the bubbles listed, but a hand-edited file may list
  // more; the bar measures what is drawn so that its value stays in range.
  if (!bubbles.empty()) progress.SetMaximum(static_cast<int>(bubbles.size()));
  progress.SetValue(0);

  TakeStoredBubbles(profile, bubbles);
  int k = 0;
  for (const StoredBubble& bubble : bubbles) {
    ++k;
    const std::string id = std::to_string(bubble.ID);
    list.AddItem(k, "OMR" + id, bubble.Name.empty() ? "Un-named-" + id : bubble.Name);
    view.StartGroup(id);
    view.UseGroup(id);
    view.DrawMark(bubble.L - bubble.R, bubble.T - bubble.R, 2 * bubble.R, 2 * bubble.R);
    progress.SetValue(k);
  }
  progress.SetValue(0);
  ShowProfileBubbleDetails(window);
}

}  // namespace markwise
