/*
 * Stands in for a check box in tests. Checked, enabled and visible are plain public fields that
 * tests set or read directly, and each setter passes its change to Record before storing it. The
 * two-argument constructor records under the given name into a shared transcript.
 */
#pragma once

#include <string>

#include "app/check_box.h"
#include "app/fakes/transcript.h"

namespace markwise::fakes {

class FakeCheckBox final : public CheckBox, public Recorder {
 public:
  explicit FakeCheckBox(std::string name = "CheckBox") : Recorder(std::move(name)) {}
  FakeCheckBox(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  // Assigning these fields directly skips Record, so a test can set up state that does not appear
  // in the transcript.
  bool checked = false;
  bool enabled = true;
  bool visible = true;

  bool Checked() const override { return checked; }
  void SetChecked(bool value) override {
    Record("Checked=" + Str(value));
    checked = value;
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
};

}  // namespace markwise::fakes
