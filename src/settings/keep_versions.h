#pragma once
namespace tv {
// How long replaced backup copies are kept as older versions.
enum class KeepVersions { Off = 0, Month = 1, Year = 2, Forever = 3 };
constexpr KeepVersions kDefaultKeepVersions = KeepVersions::Year;
}  // namespace tv
