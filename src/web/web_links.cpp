#include "web/web_links.h"

#include <algorithm>

namespace tv {

std::string RemoveSpaces(std::string_view text) {
  std::string out(text);
  std::erase(out, ' ');
  return out;
}

std::string ProductUpdatesUrl(std::string_view productName) {
  return std::string(kMakerHomeUrl) + "programs/" + RemoveSpaces(productName) + "/update";
}

std::string HelpContentsUrl(std::string_view productName) {
  return std::string(kMakerHomeUrl) + "Programs/" + RemoveSpaces(productName) + "/Help";
}

std::string FeedbackMailUrl(std::string_view title) {
  return "mailto:" + std::string(kFeedbackAddress) + "?Subject=" + std::string(title) +
         " comments, suggestions and bugs report&Body=Type your comments, suggestions and bugs "
         "discovered here...";
}

std::string MakerHomePageUrl() { return std::string(kMakerHomeUrl); }
std::string FreeStuffUrl() { return std::string(kMakerHomeUrl) + "programs"; }
std::string ProgrammersCornerUrl() { return std::string(kMakerHomeUrl) + "Programming/vb"; }

std::string UpdateShortcutContent(std::string_view productName) {
  return "[InternetShortcut]\r\nURL=" + ProductUpdatesUrl(productName) + "\r\n";
}

std::string UpdateShortcutRelativePath(std::string_view productName) {
  return "Software Updates\\" + std::string(productName) + ".url";
}

}  // namespace tv
