#pragma once
// The maker's web pages, the feedback mail and the update shortcut.
#include <string>
#include <string_view>

namespace tv {

inline constexpr std::string_view kMakerHomeUrl = "https://www.marrowick.com/";
inline constexpr std::string_view kFeedbackAddress = "tessvale@marrowick.com";

std::string RemoveSpaces(std::string_view text);

std::string ProductUpdatesUrl(std::string_view productName);
std::string HelpContentsUrl(std::string_view productName);
std::string FeedbackMailUrl(std::string_view title);
std::string MakerHomePageUrl();
std::string FreeStuffUrl();
std::string ProgrammersCornerUrl();

// The two-line Internet shortcut file (CR LF line ends), and its place below Favorites.
std::string UpdateShortcutContent(std::string_view productName);
std::string UpdateShortcutRelativePath(std::string_view productName);

// Windows side.
void OpenWebPage(const std::string& url);
void WriteUpdateShortcut(const std::string& productName);

}  // namespace tv
