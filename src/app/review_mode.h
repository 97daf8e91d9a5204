#pragma once

#include <functional>

namespace markwise {

struct MainWindow;

// Switches between profile mode and review mode without asking anything:
// swaps the review list and profile selector for the thumbnail strip and the
// "Profile Active" box, sets the buttons, loads the review list on entering,
// shows the profile counts on leaving, and in both directions empties the
// page view, the bubble list and the "Message" and "ElapsedTime" panels. The
// form under review, if any, is closed.
void SwitchReviewMode(MainWindow& window);

// The "Review" button; the tool bar has already toggled its pressed state.
// Unsaved changes of the open profile, then of the form under review, are
// asked about first; Cancel puts the button back and changes nothing.
// saveProfile saves the open profile and says whether it reached its file.
void OnReviewCommand(MainWindow& window, const std::function<bool()>& saveProfile);
// The same, saving the open profile with its "Profile Active" box.
void OnReviewCommand(MainWindow& window);

}  // namespace markwise
