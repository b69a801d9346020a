/*
 * Writes and reads a note file made of a fixed first line followed by a target's bare file name.
 * The note is created only where nothing already has its name, and it is flushed before success is
 * reported. Reading accepts it only when it starts with that line and the rest is a non-empty name
 * with no slash or backslash.
 */
#include "backup/medium/in_place_note_win.h"

#include <windows.h>

#include <string_view>

#include "backup/medium/file_calls_win.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {

using namespace file_calls;

namespace {
constexpr std::string_view kInPlaceNote = "Tessvale: a copy is written in place over\n";
}  // namespace

bool WriteInPlaceNote(const std::wstring& note, const std::wstring& target) {
  std::string text(kInPlaceNote);
  // With no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole target is used as
  // the name.
  text += win::Narrow(std::wstring_view(target).substr(target.rfind(L'\\') + 1));
  win::UniqueHandle file(CreateFileW(note.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(file.get());
}

// The target's name a note gives; none for a temporary copy.
std::optional<std::string> ReadInPlaceNote(const std::wstring& path) {
  win::UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  char buffer[1024];
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
  std::string_view text(buffer, read);
  if (!text.starts_with(kInPlaceNote)) return std::nullopt;
  std::string_view name = text.substr(kInPlaceNote.size());
  if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

}  // namespace tv
