#include "app/bubble_editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bubble_keys.h"
#include "app/bubble_list_events.h"
#include "app/form_review.h"
#include "engine/analysis/numeric.h"

namespace markwise {

namespace {

// Index of the last bubble of the open profile's list (0 when it is empty).
std::int32_t LastBubbleIndex(const CurrentProfile& profile) {
  return static_cast<std::int32_t>(profile.bubbles.size()) - 1;
}

bool IsBubbleIndex(const CurrentProfile& profile, std::int32_t i) {
  return i >= 1 && i <= LastBubbleIndex(profile);
}

void ShowBubbleCount(MainWindow& window) {
  window.screen.StatusBar1.SetPanelText("ElapsedTime",
                                        "OMRs:" + std::to_string(window.current.BubbleCount));
}

// A circle drawn in the next free group becomes bubble n at the end of the
// list; its geometry follows from the mark event that reported it.
void AddDrawnBubble(MainWindow& window, std::int16_t n) {
  CurrentProfile& profile = window.current;
  profile.BubbleCount = static_cast<std::int16_t>(profile.BubbleCount + 1);
  OmrBubble bubble;
  bubble.Name = "Un-named-" + std::to_string(n);
  bubble.InUse = true;
  bubble.Group = -1;
  profile.bubbles.push_back(bubble);

  KeyedList& list = window.screen.lvwSettings;
  list.AddItem(list.ItemCount() + 1, BubbleEntryKey(n), bubble.Name);
  const std::string next = std::to_string(n + 1);
  window.screen.ImgEdit1.StartGroup(next);
  window.screen.ImgEdit1.UseGroup(next);
  MarkProfileEdited(window);
  ShowBubbleCount(window);
}

// The reported mark as a circle in page pixels. Marks are circles, so the half
// width serves for the row as well. None when the view has no usable zoom.
std::optional<PendingCircle> CircleOf(const MarkReport& report, const PageView& view) {
  const double zoom = view.Zoom();
  if (!(zoom > 0)) return std::nullopt;
  const double f = 100.0 / zoom;
  const double half = report.width / 2.0;
  PendingCircle circle;
  circle.R = RoundToInt16(half * f);
  circle.L = RoundToInt16((view.ScrollX() + report.left + half) * f);
  circle.T = RoundToInt16((view.ScrollY() + report.top + half) * f);
  circle.B = 0;
  return circle;
}

// Where the selection goes after bubble `removed` was deleted: the first live
// bubble above it up to the index BubbleCount, else the first below it.
std::optional<std::int16_t> NextLiveBubble(const CurrentProfile& profile, std::int16_t removed) {
  if (profile.BubbleCount < 1) return std::nullopt;
  const std::int32_t top = std::min<std::int32_t>(profile.BubbleCount, LastBubbleIndex(profile));
  for (std::int32_t j = removed + 1; j <= top; ++j) {
    if (profile.bubbles[static_cast<std::size_t>(j)].InUse) return static_cast<std::int16_t>(j);
  }
  for (std::int32_t j = removed - 1; j >= 1; --j) {
    if (profile.bubbles[static_cast<std::size_t>(j)].InUse) return static_cast<std::int16_t>(j);
  }
  return std::nullopt;
}

// The radius a click with the circle tool gives a new bubble: the middle one
// of the profile's bubbles, so that it sits well beside them.
int TypicalRadius(const MainWindow& window) {
  std::vector<int> radii;
  for (const OmrBubble& bubble : window.current.bubbles) {
    if (bubble.InUse && bubble.R > 0) radii.push_back(bubble.R);
  }
  if (radii.empty()) return window.settings.VerariZize;
  const auto middle = radii.begin() + static_cast<std::ptrdiff_t>(radii.size() / 2);
  std::nth_element(radii.begin(), middle, radii.end());
  return *middle;
}

}  // namespace

bool ProfileEditable(const MainWindow& window) {
  return ProfileElement(window.current) && !window.state.ReviewMode &&
         !window.state.Editor.ShowingRunResult;
}

void MarkProfileEdited(MainWindow& window) {
  window.state.ProfileDirty = true;
  window.current.ProfileDirty = true;
}

void OnEditToolButton(MainWindow& window, std::string_view key) {
  EditorState& editor = window.state.Editor;
  if (key == "Select") {
    window.screen.ImgEdit1.SelectTool(MarkTool::Select);
    editor.SelectMode = true;
    editor.AddCircleMode = false;
  } else if (key == "AddCircle") {
    // SelectMode keeps its value, so a drawn circle's geometry is stored at once.
    window.screen.ImgEdit1.SelectTool(MarkTool::MarkedCircle);
    window.screen.ImgEdit1.SetClickRadius(TypicalRadius(window));
    editor.AddCircleMode = true;
  } else if (key == "Delete") {
    if (!ProfileEditable(window)) return;
    DeleteCurrentBubble(window);
    MarkProfileEdited(window);
  }
}

void OnMarkReported(MainWindow& window, const MarkReport& report) {
  const std::optional<std::int16_t> g = BubbleNumberOfGroup(report.group);
  if (!g) return;
  EditorState& editor = window.state.Editor;
  // AddCircleMode outlives a change of mode; a circle drawn on a reviewed or
  // processed page must not grow the open profile.
  if (editor.AddCircleMode && ProfileEditable(window) &&
      *g == LastBubbleIndex(window.current) + 1) {
    AddDrawnBubble(window, *g);
  }
  if (!editor.SelectMode) return;
  window.current.CurrentBubble = *g;
  if (report.width + report.height <= 0) return;

  const std::optional<PendingCircle> circle = CircleOf(report, window.screen.ImgEdit1);
  if (circle) editor.Pending = *circle;
  const std::string key = BubbleEntryKey(*g);
  window.screen.lvwSettings.SelectItem(key);
  window.screen.lvwSettings.EnsureVisible(key);
  if (circle) StoreBubbleGeometry(window);
}

void OnMarkMoved(MainWindow& window, int /*markType*/, std::string_view group) {
  if (window.state.ReviewMode) {
    RestoreMovedMark(window, group);
    return;
  }
  if (!ProfileEditable(window) || !BubbleNumberOfGroup(group)) return;
  MarkProfileEdited(window);
}

void StoreBubbleGeometry(MainWindow& window) {
  if (!ProfileEditable(window)) return;
  CurrentProfile& profile = window.current;
  const std::int16_t i = profile.CurrentBubble;
  if (!IsBubbleIndex(profile, i)) return;
  OmrBubble& bubble = profile.bubbles[static_cast<std::size_t>(i)];
  const KeyedList& list = window.screen.lvwSettings;
  if (const int position = list.FindItem(BubbleEntryKey(i)); position > 0) {
    bubble.Name = list.ItemText(position);
  }
  const PendingCircle& pending = window.state.Editor.Pending;
  bubble.L = pending.L;
  bubble.T = pending.T;
  bubble.R = pending.R;
  bubble.B = 0;
}

void DeleteCurrentBubble(MainWindow& window) {
  if (!ProfileEditable(window)) return;
  CurrentProfile& profile = window.current;
  const std::int16_t i = profile.CurrentBubble;
  if (!IsBubbleIndex(profile, i)) return;
  OmrBubble& bubble = profile.bubbles[static_cast<std::size_t>(i)];
  if (!bubble.InUse) return;
  bubble.InUse = false;
  profile.BubbleCount = static_cast<std::int16_t>(profile.BubbleCount - 1);
  ShowBubbleCount(window);
  const std::optional<std::int16_t> next = NextLiveBubble(profile, i);

  PageView& view = window.screen.ImgEdit1;
  view.SelectGroup(std::to_string(i));
  view.DeleteSelectedMarks();
  KeyedList& list = window.screen.lvwSettings;
  list.RemoveItem(BubbleEntryKey(i));
  if (!next) return;
  profile.CurrentBubble = *next;
  const std::string key = BubbleEntryKey(*next);
  list.SelectItem(key);
  OnBubbleEntrySelected(window, key);
}

}  // namespace markwise
