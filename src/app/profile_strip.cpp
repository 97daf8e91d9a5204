#include "app/profile_strip.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/ask_to_save.h"
#include "app/blank_form_image.h"
#include "app/profile_store.h"
#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "decode/page_admin.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_loading.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

namespace fs = std::filesystem;

// The profile's image as its file names it, read from a document of its own so
// that the open profile is not touched.
Expected<std::string> ImageOfProfile(const std::string& profileFile) {
  pugi::xml_document document;
  if (const Status loaded = LoadProfileXml(profileFile, document); !loaded) {
    return Expected<std::string>::Failure(loaded.error());
  }
  const Expected<ProfileContent> content = ReadProfileDocument(document);
  if (!content) return Expected<std::string>::Failure(content.error());
  return content->Image;
}

// The first page of a TIFF form, also written to a scratch copy that holds
// that page alone. The copy is made from the decoded page: the form's own
// bytes are only ever read by the decoder.
Expected<FiBitmap> LoadFirstTiffPage(const std::string& image, const std::string& scratch) {
  std::error_code error;
  if (!fs::is_regular_file(image, error)) {
    return Expected<FiBitmap>::Failure("the image file does not exist");
  }
  DecodedImage page = DecodeImageFile(image, FIF_TIFF);
  if (!page) return Expected<FiBitmap>::Failure("the image cannot be read");
  fs::remove(scratch, error);
  if (!SaveGroup4Tiff(page.bitmap.get(), scratch)) {
    return Expected<FiBitmap>::Failure("the image cannot be copied to " + scratch);
  }
  return std::move(page.bitmap);
}

Expected<FiBitmap> LoadStripPage(const std::string& image, const MainWindow& window) {
  const std::optional<FREE_IMAGE_FORMAT> format = BlankFormFormatOf(image);
  if (!format) return Expected<FiBitmap>::Failure("the image is not a TIF, JPG or PNG file");
  if (!NeedsTwoColourCopy(image)) {
    return LoadFirstTiffPage(image, window.folders.Temp + std::string(kOtherDisplayCopy));
  }
  return LoadTwoColourForm(image, *format, window.settings.Threshold);
}

// Writes the strip page of one profile to `pagePath`: its image's page, or a
// blank page with a log line naming the image when there is none to show.
bool WriteStripPage(MainWindow& window, const Profile& profile, const std::string& pagePath) {
  std::error_code error;
  fs::remove(pagePath, error);  // an earlier profile's page must never stand in
  const std::string file = ProfileFilePathOf(window.folders.Profiles, profile.Name);
  const Expected<std::string> image = ImageOfProfile(file);
  std::string reason;
  if (!image) {
    reason = "Profile image not shown: " + FileNameOf(file) + ": " + image.error();
  } else {
    const Expected<FiBitmap> page = LoadStripPage(*image, window);
    if (page && SaveGroup4Tiff(page->get(), pagePath)) return true;
    reason = "Profile image not shown: " + *image + ": " +
             (page ? "the page cannot be written to " + pagePath : page.error());
  }
  window.profileLog.Write(reason, false);
  const FiBitmap blank = BlankPage();
  return blank && SaveGroup4Tiff(blank.get(), pagePath);
}

// The strip file with one page per profile, in ProfileSet order; false when a
// page cannot be added, since the thumbnails would then stand for the wrong
// profiles.
bool WriteStrip(MainWindow& window, const std::string& stripPath) {
  const std::string pagePath = window.folders.Temp + std::string(kTiffDisplayCopy);
  PageAdmin strip;
  bool first = true;
  for (const Profile& profile : window.profiles.profiles) {
    if (!WriteStripPage(window, profile, pagePath)) return false;
    if (first) {
      std::error_code error;
      if (!fs::copy_file(pagePath, stripPath, fs::copy_options::overwrite_existing, error)) {
        return false;
      }
      strip.AdminFile(stripPath);
      first = false;
    } else if (!strip.AppendPages(pagePath, 1, 1)) {
      return false;
    }
  }
  return true;
}

bool IsProfileNumber(const MainWindow& window, int n) {
  return n > 0 && n <= static_cast<int>(window.profiles.profiles.size());
}

}  // namespace

void BuildProfileStrip(MainWindow& window) {
  window.profiles =
      LoadAllProfiles(window.folders.Profiles, window.profileLog, window.screen.StatusBar1);
  window.state.ProfileCount = window.profiles.ProfileCount;
  window.state.ActiveProfileCount = window.profiles.ActiveProfileCount;

  ThumbnailStrip& thumbnails = window.screen.ImgThumbnail1;
  if (window.profiles.profiles.empty()) {
    thumbnails.StripFile("");
    return;
  }
  const std::string stripPath = window.folders.Profiles + std::string(kProfileStripFile);
  if (!WriteStrip(window, stripPath)) {
    window.profileLog.Write("Profile strip not written: " + stripPath, true);
    thumbnails.StripFile("");
    return;
  }
  thumbnails.StripFile(stripPath);
  thumbnails.ThumbCaption(kThumbCaption);
  std::vector<std::string> names;
  for (const Profile& profile : window.profiles.profiles) names.push_back(profile.Name);
  thumbnails.ThumbNames(names);
}

void OnThumbnailClick(MainWindow& window, int n) {
  if (!IsProfileNumber(window, n)) return;
  const bool goOn = AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                              [&window] { return SaveProfile(window); });
  if (!goOn) return;
  // Saving rebuilt the strip, which may have found the profiles changed.
  if (!IsProfileNumber(window, n)) return;

  const std::string previousPath = window.state.ProfileFilePath;
  window.state.ProfileFilePath = ProfileFilePathOf(
      window.folders.Profiles, window.profiles.profiles[static_cast<std::size_t>(n - 1)].Name);
  if (!LoadProfile(window)) {
    window.state.ProfileFilePath = previousPath;
    return;
  }
  window.SelectedProfileNumber = n;
  ThumbnailStrip& thumbnails = window.screen.ImgThumbnail1;
  thumbnails.ClearThumbSelection();
  thumbnails.ThumbSelected(n);

  window.screen.chkActive.SetEnabled(true);
  window.toolBars.EnableEditTools();
}

void OnThumbnailHover(MainWindow& window, int n) {
  if (!IsProfileNumber(window, n)) return;
  window.screen.ImgThumbnail1.SetToolTip(
      window.profiles.profiles[static_cast<std::size_t>(n - 1)].Name);
}

}  // namespace markwise
