/*
 * Stands in for a combo box, keeping its items and selection as public fields. Selection is by
 * index, with -1 meaning nothing is selected. Each mutating call records itself before changing
 * state, while the getters record nothing.
 */
#pragma once

#include <string>
#include <vector>

#include "app/combo_box.h"
#include "app/fakes/transcript.h"

namespace markwise::fakes {

class FakeComboBox final : public ComboBox, public Recorder {
 public:
  explicit FakeComboBox(std::string name = "ComboBox") : Recorder(std::move(name)) {}
  FakeComboBox(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  std::vector<std::string> items;
  // -1 means nothing is selected, and SelectedText then gives an empty string.
  int selected = -1;  // index into items
  bool enabled = true;
  bool visible = true;
  int width = 0;

  void Clear() override {
    Record("Clear");
    items.clear();
    // Clearing the items also drops the selection, so the index never points past the end.
    selected = -1;
  }
  void AddItem(std::string_view text) override {
    Record("AddItem(" + std::string(text) + ")");
    items.emplace_back(text);
  }
  int Count() const override { return static_cast<int>(items.size()); }
  void SelectNone() override {
    Record("SelectNone");
    selected = -1;
  }
  // Selects the first item whose text matches exactly; when none matches, it returns false and
  // keeps the earlier selection.
  bool SelectText(std::string_view text) override {
    Record("SelectText(" + std::string(text) + ")");
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == text) {
        selected = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  std::string SelectedText() const override {
    return selected >= 0 ? items[static_cast<std::size_t>(selected)] : "";
  }
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool value) override {
    Record("Enabled=" + Str(value));
    enabled = value;
  }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override {
    Record("Visible=" + Str(value));
    visible = value;
  }
  int Width() const override { return width; }
  // Only the fake's own width changes; nothing else depends on it.
  void SetWidth(int value) override {
    Record("Width=" + std::to_string(value));
    width = value;
  }
};

}  // namespace markwise::fakes
