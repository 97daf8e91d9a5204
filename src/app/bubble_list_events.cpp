/*
 * Handles the bubble list's events by turning an entry key into its bubble number. Selection
 * copies the list's multi-select onto the page view's groups, renaming writes into the open
 * profile and flags it edited, and a double click flips a mark only in review mode.
 */
#include "app/bubble_list_events.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bubble_editor.h"
#include "app/bubble_keys.h"
#include "app/form_review.h"

namespace markwise {

void OnBubbleEntrySelected(MainWindow& window, std::string_view key) {
  if (!BubbleNumberOfKey(key)) return;
  // Several entries chosen with Ctrl or Shift show as several marks.
  const std::vector<std::string> keys = window.screen.lvwSettings.SelectedKeys();
  if (keys.size() > 1) {
    std::vector<std::string> groups;
    for (const std::string& chosen : keys) {
      // Selected keys without the prefix are skipped, and the group name is the key with its
      // three-character prefix removed.
      if (BubbleNumberOfKey(chosen)) groups.push_back(chosen.substr(kBubbleEntryPrefix.size()));
    }
    window.screen.ImgEdit1.SelectGroups(groups);
    return;
  }
  window.screen.ImgEdit1.SelectGroup(key.substr(kBubbleEntryPrefix.size()));
}

void OnBubbleRenamed(MainWindow& window, std::string_view key, std::string_view text) {
  if (!ProfileEditable(window)) return;
  const std::optional<std::int16_t> i = BubbleNumberOfKey(key);
  CurrentProfile& profile = window.current;
  // Index 0 is refused and the upper bound is checked against bubbles.size(), so "OMR0", or an
  // index one past the end, changes nothing.
  if (!i || *i < 1 || static_cast<std::size_t>(*i) >= profile.bubbles.size()) return;
  profile.bubbles[static_cast<std::size_t>(*i)].Name = text;
  MarkProfileEdited(window);
}

void OnBubbleDoubleClick(MainWindow& window) {
  if (window.state.ReviewMode) ToggleMark(window);
}

}  // namespace markwise
