#include "ui/window_place.h"

#include <algorithm>
#include <cstdio>

namespace tv {

PlaceRect OpeningPlace(const std::optional<SavedPlace>& saved, const PlaceRect& planned,
                       int plannedMinWidth, int plannedMinHeight, const PlaceRect& workArea,
                       int dpi) {
  PlaceRect place = planned;
  place.left = workArea.left + (workArea.width - planned.width) / 2;
  place.top = workArea.top + (workArea.height - planned.height) / 2;
  if (saved && saved->dpi > 0) {
    auto scale = [&](int value) { return value * dpi / saved->dpi; };
    place = {scale(saved->rect.left), scale(saved->rect.top), scale(saved->rect.width),
             scale(saved->rect.height)};
  }
  place.width = std::min(std::max(place.width, plannedMinWidth), workArea.width);
  place.height = std::min(std::max(place.height, plannedMinHeight), workArea.height);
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
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%c", &place.rect.left, &place.rect.top,
                  &place.rect.width, &place.rect.height, &place.dpi, &end) != 5)
    return std::nullopt;
  if (place.rect.width <= 0 || place.rect.height <= 0 || place.dpi < 48 || place.dpi > 960)
    return std::nullopt;
  return place;
}

}  // namespace tv
