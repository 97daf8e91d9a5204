#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace markwise {

// The profile thumbnail strip ImgThumbnail1: one thumbnail per page of a
// multi-page image file, numbered from 1. Clicks and hovering reach the app as
// calls of its handlers with the thumbnail number.
struct ThumbnailStrip {
  virtual void StripFile(std::string_view path) = 0;  // empty path: no thumbnails
  // "#" in the pattern becomes the thumbnail's number, "*" the number of thumbnails.
  virtual void ThumbCaption(std::string_view pattern) = 0;
  // The profiles' names, in strip order: a thumbnail with a name is captioned
  // with it, and the pattern's caption goes to its tool tip.
  virtual void ThumbNames(const std::vector<std::string>& names) { static_cast<void>(names); }
  virtual void ClearThumbSelection() = 0;
  virtual void ThumbSelected(int number) = 0;  // selects that thumbnail as well
  virtual int ThumbCount() const = 0;
  virtual void SetToolTip(std::string_view text) = 0;

  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;

  virtual ~ThumbnailStrip() = default;
};

}  // namespace markwise
