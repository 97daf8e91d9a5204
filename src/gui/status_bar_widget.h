#pragma once

#include <QStatusBar>
#include <QString>
#include <map>
#include <string>

#include "engine/pipeline/operator_feedback.h"

class QLabel;

namespace markwise {

// StatusBar1 with its four keyed panels, left to right: "File", "Message"
// (which takes the spare width), "Progress", "ElapsedTime". Another key is
// ignored.
class StatusBarWidget final : public QStatusBar, public StatusBar {
 public:
  explicit StatusBarWidget(QWidget* parent = nullptr);

  void SetPanelText(std::string_view key, std::string_view text) override;
  QString PanelText(std::string_view key) const;

 private:
  void AddPanel(const char* key, int width, int stretch);  // stretch 0: a fixed width

  std::map<std::string, QLabel*, std::less<>> panels_;
};

}  // namespace markwise
