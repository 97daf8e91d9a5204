/*
 * Builds profile XML straight from a form's ground truth, and from that the set of standard
 * profiles. ProfileXml concatenates attributes through Attribute, which escapes every value.
 * StandardProfiles renders each standard layout blank, writes its XML and reads it back with
 * ReadProfileText, so these profiles go through the same parser as profile files.
 */
#include "formgen/truth_profile.h"

#include <cmath>

#include "engine/formats/profile_file.h"
#include "formgen/form_generator.h"
#include "formgen/form_layout.h"

namespace markwise::formgen {

namespace {

std::string Attribute(const char* name, const std::string& value) {
  // The leading space lets each attribute follow the tag name or the previous attribute directly.
  return std::string(" ") + name + "=\"" + EscapeAttribute(value) + "\"";
}

}  // namespace

std::string ProfileXml(const GroundTruth& blank, const std::string& profileName,
                       const std::string& imagePath, bool active) {
  const std::string dpi = std::to_string(blank.dpi);
  std::string xml = "<Markwise" + Attribute("Profile", profileName) +
                    Attribute("Image", imagePath) + Attribute("DPI_X", dpi) +
                    Attribute("DPI_Y", dpi) + Attribute("Active", active ? "1" : "0") + ">";
  xml += "<OMRs" + Attribute("Count", std::to_string(blank.bubbles.size())) + ">";
  int id = 0;
  for (const TruthBubble& bubble : blank.bubbles) {
    // The radius is rounded to the nearest whole pixel, so 7.5 becomes 8.
    const long radius = std::lround(bubble.radius);
    // The pre-increment makes IDs start at 1.
    xml += "<OMR" + Attribute("ID", std::to_string(++id)) +
           Attribute("L", std::to_string(bubble.x)) + Attribute("T", std::to_string(bubble.y)) +
           Attribute("R", std::to_string(radius)) + Attribute("B", "0") +
           Attribute("Name", bubble.name) + "/>";
  }
  return xml + "</OMRs></Markwise>";
}

ProfileSet StandardProfiles(int dpi) {
  ProfileSet forms;
  for (int variant = 0; variant < StandardLayoutCount(); ++variant) {
    RenderOptions render;
    render.dpi = dpi;
    // Only the dpi differs from the default render options.
    const GroundTruth blank = RenderForm(StandardLayout(variant), render).truth;
    const std::string name = StandardLayout(variant).name;
    forms.profiles.push_back(*ReadProfileText(ProfileXml(blank, name, "", true), name));
  }
  // Both counts equal the number of profiles, since every profile is written active.
  forms.ProfileCount = forms.ActiveProfileCount = static_cast<std::int16_t>(forms.profiles.size());
  return forms;
}

}  // namespace markwise::formgen
