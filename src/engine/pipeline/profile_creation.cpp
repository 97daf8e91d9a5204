#include "engine/pipeline/profile_creation.h"

#include <filesystem>
#include <system_error>

#include "decode/decode_protocol.h"
#include "decode/freeimage_bitmap.h"
#include "decode/page_admin.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/blank_form_ink.h"
#include "engine/pipeline/box_text.h"
#include "engine/pipeline/document_splitting.h"
#include "engine/pipeline/pdf_blank_form.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotBitmap = "Image not in bitmap format";

FREE_IMAGE_FORMAT BlankFormFormat(const std::string& path) {
  const std::string extension = UpperAscii(ExtensionOf(path));
  if (extension == "PNG") return FIF_PNG;
  if (extension == "JPG") return FIF_JPEG;
  return FIF_TIFF;
}

// Saves the page to show and search. A page of more than one bit cannot be
// stored with Group 4; it is stored plainly so that detection refuses it for
// its colours rather than reading an older page left under the same name.
bool SaveSearchPage(FIBITMAP* bitmap, const std::string& path) {
  if (SaveGroup4Tiff(bitmap, path)) return true;
  return FreeImage_Save(FIF_TIFF, bitmap, path.c_str(), TIFF_DEFAULT) != FALSE;
}

// A one-bit TIFF's bits are ink as its type code says; the form itself is
// searched when they are, else an inverted copy.
std::string OneBitTiffSearchPage(FIBITMAP* bitmap, const std::string& source,
                                 const std::string& converted, const WorkFolders& folders) {
  const std::string copy = folders.Temp + "temp2.tif";
  std::error_code ignored;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ignored);
  PageAdmin admin;
  admin.AdminFile(copy);
  if (TypeCodeKeepsBits(admin.TypeCode())) return source;
  InvertBilevel(bitmap);
  return SaveSearchPage(bitmap, converted) ? converted : std::string();
}

// The file detection reads: the form itself when its bits are already ink,
// else a two-colour copy. Empty when no page could be made.
std::string MakeSearchPage(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const std::string& source,
                           const ProfileCreationContext& context) {
  const std::string converted = context.folders.Temp + "temp.tif";
  std::error_code ignored;
  fs::remove(converted, ignored);  // never search a page left by an earlier creation
  if (format == FIF_TIFF && FreeImage_GetBPP(bitmap) == 1) {
    return OneBitTiffSearchPage(bitmap, source, converted, context.folders);
  }
  const FiBitmap ink = TwoColourBlankForm(bitmap, format, context.threshold);
  return ink && SaveGroup4Tiff(ink.get(), converted) ? converted : std::string();
}

}  // namespace

Status CreateProfileFromBlankForm(CurrentProfile& current, const ProfileCreationContext& context) {
  if (DocumentFormatOf(current.SourceImagePath) == kPdfFormat) {
    const Expected<std::string> page = WritePdfBlankFormPage(
        current.SourceImagePath, context.blankPage, context.folders.ProfileImages);
    if (!page) {
      context.feedback.profileLog.Write(FileNameOf(current.SourceImagePath) + ": " + page.error(),
                                        true);
      context.feedback.prompt.Ask(kNotBitmap, "", PromptButtons::Ok);
      return Status::Failure(page.error());
    }
    current.SourceImagePath = *page;
  }
  const FREE_IMAGE_FORMAT format = BlankFormFormat(current.SourceImagePath);
  FiBitmap form = LoadBoundedBitmap(current.SourceImagePath, format);
  const std::string searchPage =
      form ? MakeSearchPage(form.get(), format, current.SourceImagePath, context) : std::string();
  if (searchPage.empty()) {
    context.feedback.prompt.Ask(kNotBitmap, "", PromptButtons::Ok);
    return Status::Failure(std::string(kNotBitmap));
  }
  context.view.ShowFile(searchPage);
  context.view.Render();

  StartProfileDocument(current, StatedDpi(FreeImage_GetDotsPerMeterX(form.get()), format),
                       StatedDpi(FreeImage_GetDotsPerMeterY(form.get()), format));
  form.reset();
  const std::optional<DetectionOutcome> detected =
      DetectVerariz(current.ProfileFilePath, searchPage, context.verariZize, context.feedback);
  if (!detected) return Status::Failure("the blank form was refused");
  if (detected->bubbles.empty()) {
    // A profile without bubbles would match nothing. Where bubbles of other
    // shapes can be added by hand, it is kept, inactive, for that.
    const std::string reason =
        "No bubbles found on " + fs::path(current.SourceImagePath).filename().string();
    context.feedback.profileLog.Write(reason, true);
    context.feedback.prompt.Ask(reason, "", PromptButtons::Ok);
    if (!context.keepWithoutBubbles) return Status::Failure(reason);
    ProfileElement(current).attribute("Active").set_value("0");
  }

  if (Status appended =
          AppendOmrsText(current, FormatNewOmrs(detected->bubbles, detected->imageHeight));
      !appended) {
    return appended;
  }
  if (Status written = WriteCurrentProfile(current); !written) {
    const std::string reason = "Profile not saved: " + written.error();
    context.feedback.profileLog.Write(reason, true);
    context.feedback.prompt.Ask(
        BoxText(reason, fs::path(current.ProfileFilePath).parent_path().string()), "",
        PromptButtons::Ok);
    return written;
  }
  context.feedback.profileLog.Write(
      "Created Profile: " + ProfileNameOfPath(current.ProfileFilePath), true);
  return Status::Ok();
}

}  // namespace markwise
