#pragma once

#include <QWidget>
#include <vector>

namespace markwise {

// One place in a layout shared by controls of which the window shows one at a
// time (the thumbnail strip or the review list): each fills the whole place
// whether shown or not, so the one shown always sits exactly where the other
// sat. The place is as large as the largest of them asks to be.
class SharedPlace final : public QWidget {
 public:
  explicit SharedPlace(QWidget* parent = nullptr) : QWidget(parent) {}

  void Add(QWidget* control);  // becomes a child of the place

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QWidget*> controls_;
};

}  // namespace markwise
