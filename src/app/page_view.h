#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise {

// How the page view fits the page into its window.
enum class FitMode { WholePage = 0, PageWidth = 1 };

// What the operator's mouse does on the page view, and the style of marks drawn next.
enum class MarkTool { Select = 1, MarkedCircle = 3, UnmarkedCircle = 4 };

// The page view ImgEdit1: a page with marks drawn over it. Marks live in named
// groups; the app keeps one mark per group and names the group after the bubble.
// Positions and sizes are view pixels (screen pixels of the view; one per image
// pixel at zoom 100). The view reports drawn, selected and moved marks by calling
// the app's handlers, so those events are not part of this interface.
struct PageView : PageDisplay {
  // ShowFile(path) and Render() come from PageDisplay.
  // Shows a page already in memory, ink black on white; nothing is read.
  virtual void ShowPage(const BilevelImage& page) = 0;
  virtual std::string ShownFile() const = 0;  // empty when the view is empty
  virtual void ClearView() = 0;               // no page, no marks

  virtual int ImageHeight() const = 0;  // of the page shown, in image pixels
  virtual int ShownWidth() const = 0;   // of the page on screen at the present zoom

  virtual double Zoom() const = 0;  // per cent
  virtual void SetZoom(double percent) = 0;
  virtual void FitTo(FitMode mode) = 0;

  virtual int ScrollX() const = 0;  // view pixels scrolled from the image's corner
  virtual int ScrollY() const = 0;

  virtual void SelectTool(MarkTool tool) = 0;

  virtual void StartGroup(std::string_view group) = 0;  // creates it; new marks join it
  virtual void UseGroup(std::string_view group) = 0;    // new marks join it
  virtual void SelectGroup(std::string_view group) = 0;
  // Shows several groups selected (for grouping bubbles); the first is the
  // one SelectGroup would select.
  virtual void SelectGroups(const std::vector<std::string>& groups) {
    if (!groups.empty()) SelectGroup(groups.front());
  }
  virtual void DeleteGroup(std::string_view group) = 0;  // the group and its marks
  virtual void DeleteSelectedMarks() = 0;

  // One mark in the style of the present tool, in the current group, filling the square.
  virtual void DrawMark(int left, int top, int width, int height) = 0;

  // A click (not a drag) with a circle tool draws a circle of this radius, in
  // page pixels, about the point; 0: a click draws nothing.
  virtual void SetClickRadius(int pagePixels) { static_cast<void>(pagePixels); }
  // Frames the marks of these groups together, as one place the operator is
  // shown (a question); an empty list takes the frame away.
  virtual void HighlightGroups(const std::vector<std::string>& groups) {
    static_cast<void>(groups);
  }
  // Scrolls the least needed to bring the group's marks into sight.
  virtual void EnsureGroupVisible(std::string_view group) { static_cast<void>(group); }
};

}  // namespace markwise
