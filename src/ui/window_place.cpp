/*
 * Computes where a resizable window opens and turns saved places and list-column widths into text
 * and back. OpeningPlace starts from the planned size centred on the work area. A saved rectangle
 * replaces it, scaled by the ratio of the dpi now to the saved dpi. The result is then held to the
 * minimum size, capped at the work area and clamped onto it. The Parse functions accept only text
 * of the exact form their Text counterparts write. ScaledWidths rescales saved column widths the
 * same way as places, but rounds.
 */
#include "ui/window_place.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace tv {

PlaceRect OpeningPlace(const std::optional<SavedPlace>& saved, const PlaceRect& planned,
                       int plannedMinWidth, int plannedMinHeight, const PlaceRect& workArea,
                       int dpi) {
  PlaceRect place = planned;
  place.left = workArea.left + (workArea.width - planned.width) / 2;
  place.top = workArea.top + (workArea.height - planned.height) / 2;
  if (saved && saved->dpi > 0) {
    // Multiplying before dividing keeps precision: 800 pixels saved at 96 become 1200 at 144. The
    // division truncates.
    auto scale = [&](int value) { return value * dpi / saved->dpi; };
    place = {scale(saved->rect.left), scale(saved->rect.top), scale(saved->rect.width),
             scale(saved->rect.height)};
  }
  // The cap comes after the minimum, so a minimum wider than the work area still gives the work
  // area's width.
  place.width = std::min(std::max(place.width, plannedMinWidth), workArea.width);
  place.height = std::min(std::max(place.height, plannedMinHeight), workArea.height);
  // Because the width is at most the work area's, clamp's upper bound is never below its lower
  // bound.
  place.left = std::clamp(place.left, workArea.left, workArea.left + workArea.width - place.width);
  place.top = std::clamp(place.top, workArea.top, workArea.top + workArea.height - place.height);
  return place;
}

std::string PlaceText(const SavedPlace& place) {
  return std::to_string(place.rect.left) + "," + std::to_string(place.rect.top) + "," +
         std::to_string(place.rect.width) + "," + std::to_string(place.rect.height) + "," +
         std::to_string(place.dpi);
}

std::optional<SavedPlace> ParsePlace(const std::string& text) {
  SavedPlace place;
  char end = 0;
  // The trailing %c catches extra text: "1,2,3,4,96x" fills 6 fields and is refused.
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%c", &place.rect.left, &place.rect.top,
                  &place.rect.width, &place.rect.height, &place.dpi, &end) != 5)
    return std::nullopt;
  // Checking dpi here keeps OpeningPlace from ever dividing by zero.
  if (place.rect.width <= 0 || place.rect.height <= 0 || place.dpi < 48 || place.dpi > 960)
    return std::nullopt;
  return place;
}

namespace {

bool ParseInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, so "" and "12 " fail.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string WidthsText(const SavedWidths& widths) {
  std::string text = std::to_string(widths.dpi);
  for (const auto& [name, width] : widths.widths) text += ";" + name + "=" + std::to_string(width);
  return text;
}

std::optional<SavedWidths> ParseWidths(const std::string& text) {
  SavedWidths widths;
  std::string_view rest(text);
  size_t semicolon = rest.find(';');
  // With no ';', substr takes the whole text, so a dpi alone is a valid text with no widths.
  if (!ParseInt(rest.substr(0, semicolon), widths.dpi) || widths.dpi < 48 || widths.dpi > 960)
    return std::nullopt;
  while (semicolon != std::string_view::npos) {
    // The cut includes the ';'. A trailing ';' leaves an empty item with no '=', so the text is
    // refused.
    rest.remove_prefix(semicolon + 1);
    semicolon = rest.find(';');
    std::string_view item = rest.substr(0, semicolon);
    size_t equals = item.find('=');
    int width = 0;
    if (equals == 0 || equals == std::string_view::npos ||
        !ParseInt(item.substr(equals + 1), width) || width <= 0)
      return std::nullopt;
    // A repeated name keeps its last width.
    widths.widths[std::string(item.substr(0, equals))] = width;
  }
  return widths;
}

std::map<std::string, int> ScaledWidths(const SavedWidths& saved, int dpi, int least) {
  std::map<std::string, int> widths;
  for (const auto& [name, width] : saved.widths)
    widths[name] = std::max((width * dpi + saved.dpi / 2) / saved.dpi, least);
  return widths;
}

}  // namespace tv
