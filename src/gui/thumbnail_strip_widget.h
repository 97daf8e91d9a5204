#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/thumbnail_strip.h"

namespace markwise {

// The profile thumbnail strip ImgThumbnail1: one portrait thumbnail per page
// of the strip file, top to bottom, each captioned from the pattern ("#" its
// number, "*" the count). Clicks and the thumbnail under the mouse reach the
// app by number, from 1; 0 is no thumbnail.
class ThumbnailStripWidget final : public QListWidget, public ThumbnailStrip {
 public:
  static constexpr int kThumbWidth = 90;
  static constexpr int kThumbHeight = 128;  // the picture; the caption goes below

  explicit ThumbnailStripWidget(QWidget* parent = nullptr);

  void StripFile(std::string_view path) override;
  void ThumbCaption(std::string_view pattern) override;
  void ThumbNames(const std::vector<std::string>& names) override;
  void ClearThumbSelection() override;
  void ThumbSelected(int number) override;
  int ThumbCount() const override { return count(); }
  void SetToolTip(std::string_view text) override;
  bool Visible() const override { return !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }

  std::function<void(int number)> onClick;
  std::function<void(int number)> onHover;

  QString CaptionOf(int number) const;
  std::vector<int> SelectedNumbers() const;
  // The view rectangle of a thumbnail, for pointing at it.
  QRect ThumbRect(int number) const;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void Recaption();
  void Hovered(int number);

  QString pattern_;
  QStringList names_;
  int hovered_ = 0;
};

// "Profile # of *" for thumbnail 2 of 3 reads "Profile 2 of 3".
QString ThumbCaptionText(const QString& pattern, int number, int count);

}  // namespace markwise
