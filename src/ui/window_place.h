#pragma once
// Where a resizable window opens: where the user left it, at the scale of the screen now, and
// always whole on the screen's work area (never off its edges, never larger than it).
#include <map>
#include <optional>
#include <string>

namespace tv {

struct PlaceRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PlaceRect&) const = default;
};

// A place as remembered: in pixels at the screen's pixels per inch then.
struct SavedPlace {
  PlaceRect rect;
  int dpi = 96;
};

// The place to open at: the saved one scaled to dpi, else `planned` centred on the work area;
// no smaller than `minimum`, then made to fit the work area and moved onto it.
PlaceRect OpeningPlace(const std::optional<SavedPlace>& saved, const PlaceRect& planned,
                       int plannedMinWidth, int plannedMinHeight, const PlaceRect& workArea,
                       int dpi);

// "left,top,width,height,dpi", and back; nothing from a text that is not that.
std::string PlaceText(const SavedPlace& place);
std::optional<SavedPlace> ParsePlace(const std::string& text);

// Widths the user gave a window's list columns, by each column's name ("Items.Name"), in pixels
// at the screen's pixels per inch then.
struct SavedWidths {
  std::map<std::string, int> widths;
  int dpi = 96;
  bool operator==(const SavedWidths&) const = default;
};

// "dpi;name=width;name=width" (names hold neither ';' nor '='), and back; nothing from a text
// that is not that.
std::string WidthsText(const SavedWidths& widths);
std::optional<SavedWidths> ParseWidths(const std::string& text);
// The saved widths at the screen's pixels per inch now, each no narrower than least.
std::map<std::string, int> ScaledWidths(const SavedWidths& saved, int dpi, int least);

}  // namespace tv
