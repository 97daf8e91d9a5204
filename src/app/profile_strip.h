#pragma once

#include <string_view>

#include "app/main_window.h"

namespace markwise {

// The strip of profile thumbnails ImgThumbnail1: one page per profile in a
// multi-page TIFF in the Profiles folder, thumbnail n standing for profile
// n - 1 of the ProfileSet. Clicking a thumbnail opens its profile.

inline constexpr std::string_view kProfileStripFile = "Markwise_Profiles.tif";
inline constexpr std::string_view kThumbCaption = "Profile # of *";

// Reloads all profiles into the ProfileSet and rebuilds the strip file from
// their images: the first page of a TIFF, a JPEG or PNG reduced to two colours,
// every page stored with CCITT Group 4 compression. A profile whose image is
// missing or cannot be read gets a blank page, so that the thumbnails stay in
// step with the profiles, and a log line naming the image. With no profiles,
// or when the strip file cannot be written, the strip is given no file.
// Opens no profile and leaves the open one as it is.
void BuildProfileStrip(MainWindow& window);

// Opens profile n - 1 after the unsaved-changes prompt (Cancel leaves
// everything as it was), selects thumbnail n and enables chkActive and the
// bubble-edit tools. A number that stands for no profile does nothing; a
// profile that cannot be read is logged and leaves the open one in place.
void OnThumbnailClick(MainWindow& window, int n);

// The mouse rests over thumbnail n: its tool tip becomes the profile's name.
// Over no thumbnail (n of 0 or less) the tool tip stays.
void OnThumbnailHover(MainWindow& window, int n);

}  // namespace markwise
