#pragma once

#include <string>
#include <string_view>

#include "app/main_window.h"

namespace markwise {

// The operator corrects the open profile's bubbles on the image with the
// bubble-edit tool bar CfgToolBar; these handlers keep the page view's marks,
// the bubble list lvwSettings and the bubbles of the open profile in step.
// They run in every mode, but only change the profile while it is what the view
// shows: never in review mode, never on a page of a process run, never with no
// profile open.

// A mark drawn or selected on the page view, with its present rectangle in view
// pixels and the name of its group.
struct MarkReport {
  int button = 0;
  int shift = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int markType = 0;
  std::string group;
};

// The profile is open and shown: the view shows neither a form under review
// nor a page of a process run.
bool ProfileEditable(const MainWindow& window);

// The bubbles were edited: the profile has unsaved changes.
void MarkProfileEdited(MainWindow& window);

// A click on a CfgToolBar button: "Select" lets the operator select, move and
// resize marks; "AddCircle" lets the operator draw circles, each drawn in the
// next free group becoming a new bubble; "Delete" removes the current bubble.
// Other keys do nothing.
void OnEditToolButton(MainWindow& window, std::string_view key);

// The page view's mark event. With AddCircleMode a circle drawn in the next
// free group becomes a new bubble, "Un-named-{n}" (entry "OMR{n}", Group -1),
// and the group after it is prepared. With SelectMode the mark's bubble becomes
// the current one; a mark with a size also becomes the pending circle, in page
// pixels (centre, radius, rounded half to even), its entry is selected and
// scrolled into view, and the circle is stored in the bubble. A group name that
// is not a number does nothing.
void OnMarkReported(MainWindow& window, const MarkReport& report);

// The page view's mark-moved event: in review the mark goes back to its place;
// on the open profile the move is an unsaved change (its geometry arrives with
// the mark event that reports the moved mark).
void OnMarkMoved(MainWindow& window, int markType, std::string_view group);

// Bubble CurrentBubble takes the pending circle and its entry's text as name.
// Nothing is stored while the profile is not what the view shows, so selecting
// marks of a processed or reviewed page never changes the open profile.
void StoreBubbleGeometry(MainWindow& window);

// Removes the live bubble CurrentBubble: it keeps its place in the list but is
// no longer in use (saving skips it and renumbers), its mark and entry go, and
// the next live bubble - above it up to BubbleCount, else below it - becomes
// current and selected. Nothing is selected when none is left.
void DeleteCurrentBubble(MainWindow& window);

}  // namespace markwise
