#pragma once

#include <string>

#include "app/main_window.h"
#include "engine/analysis/profile.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/log_sink.h"

namespace markwise {

// The operations on profiles as a whole: opening one in the main window,
// saving it, deleting it, and loading all profiles for processing and review.
// Each reports to the profile log and the status bar.
//
// The profile paths live twice: in the window state, where commands set them
// before calling an operation, and in the open profile, whose document came
// from its ProfileFilePath. The operations keep the two the same; saving and
// deleting act on the file the open document came from.

// Reads every "*.bsp" file of the Profiles folder (extension without regard to
// case, in listing order) into a fresh ProfileSet. A file that cannot be read
// is logged with the reason and skipped; the others still load. A profile
// without bubbles is loaded (the strip offers it for editing) with a log line
// saying reading passes it over, and two active profiles of the same layout
// are logged as a warning.
ProfileSet LoadAllProfiles(const std::string& profilesFolder, LogSink& profileLog,
                           StatusBar& status);

// The file of the profile named `name` in `profilesFolder`: name + ".bsp", or
// the listed file of that name whose extension is written in another case.
std::string ProfileFilePathOf(const std::string& profilesFolder, const std::string& name);

// Makes a profile from the blank form state.SourceImagePath, writes it to
// state.ProfileFilePath (replacing a file of that name) under
// state.ProfileName, and opens it: the form at full page width, the bubbles
// found on it as marks and entries, active with chkActive ticked and enabled,
// the next free mark group prepared, the profile commands and edit tools
// enabled and nothing unsaved. A form that cannot be loaded or is refused by
// detection writes no file and leaves no profile open - nothing to save,
// delete or edit - and the operator has been told why; false then. A form on
// which no bubble was found is said so ("No bubbles found on {image}") and
// opens as an inactive profile without bubbles, for bubbles added by hand.
bool CreateProfile(MainWindow& window);

// Opens the profile file at state.ProfileFilePath in the page view and the
// bubble list: its image (a JPEG or PNG form through the two-colour copy
// "temp.tif" in Temp) at a zoom that fits it into 750 view pixels, its bubbles
// as marks and entries, state.ProfileActive and chkActive from its Active
// attribute, the next free mark group prepared, the profile commands and edit
// tools enabled and nothing unsaved. A file that cannot be read is logged with
// the reason and changes nothing else; false then.
bool LoadProfile(MainWindow& window);

// Writes the open profile to its file with Active from state.ProfileActive,
// logs "Saved Profile: {profile}", clears ProfileDirty and rebuilds the
// profile strip. A save that fails is logged and shown in a message box, and
// ProfileDirty stays set; false then. So is an active profile without
// bubbles, which no run could use.
bool SaveProfile(MainWindow& window);

// The operator clicked "Profile Active", which now shows `checked`: the open
// profile takes it as an unsaved change, like any other edit, and its file
// only with the save. Without a profile open in profile mode the box goes
// back to what the state holds.
void OnActiveClicked(MainWindow& window, bool checked);

// Asks "Delete Profile {path}" (Yes, No); on Yes deletes the open profile's
// file, logs "Deleted Profile: {profile}", clears the page view and the bubble
// list, leaves nothing to save or edit until another profile is opened, and
// rebuilds the profile strip. Any other answer changes nothing and logs
// nothing. A read-only file is not forced; a file that cannot be deleted is
// logged and shown in a message box and nothing else changes. True when the
// file was deleted.
bool DeleteProfile(MainWindow& window);

}  // namespace markwise
