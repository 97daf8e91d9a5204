#pragma once

namespace markwise {

struct MainWindow;

// The profile selector cboProfiles in review mode: it names the profile the
// form under review was read with, and choosing another reads the page again
// with that one.

// The drop-down list opens twice as wide as the review list, so that long
// profile names can be read; losing the focus gives the box the review list's
// width back.
void OnProfileDropDown(MainWindow& window);
void OnProfileFocusLost(MainWindow& window);

// A profile was chosen. While the review itself selects the form's profile,
// and when the chosen profile is the one the form is shown with, nothing
// happens. Otherwise the page is read again against the chosen profile and
// its result file written anew; a page that cannot be read leaves the form
// with the profile it had.
void OnProfileChosen(MainWindow& window);

}  // namespace markwise
