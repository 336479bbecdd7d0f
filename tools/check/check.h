// Diagnostics for skin authors: everything the item would read differently
// from what the skin most likely means, with positions in the original file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class Severity { note, warning, error };

struct Diagnostic {
  std::string file;
  int line = 1;    // 1-based, in the file as written
  int column = 1;  // 1-based, in characters
  Severity severity = Severity::note;
  std::string code;
  std::string message;
};

struct CheckOptions {
  int screen_width = 240;
  int screen_height = 320;
  int dpi = 96;  // vertical resolution the skin is read at
  // Instead of the screen above, the standard screen the skin was made for:
  // the narrowest of StandardScreens() that holds every item.
  bool standard_screen = false;
  // Whether a font face is installed; without it faces are not checked.
  std::function<bool(std::u16string_view face)> face_installed;
};

// The screens the device comes with, narrowest first: 240x320 and 320x240
// at 96 dpi, 480x640 and 640x480 at 192 dpi.
const std::vector<CheckOptions>& StandardScreens();

// Checks the bytes of a skin file. `file` names it in the diagnostics;
// `skin_folder` is the folder that relative picture and launch names are
// looked up in (a path the linked backend maps, without trailing separator).
std::vector<Diagnostic> CheckSkinBytes(std::string_view bytes, const std::string& file,
                                       const std::u16string& skin_folder,
                                       const CheckOptions& options);

// Reads the skin file as the item does and checks it. False when the file
// cannot be opened; `out` is then untouched.
bool CheckSkinFile(const std::u16string& path, const std::string& file,
                   const std::u16string& skin_folder, const CheckOptions& options,
                   std::vector<Diagnostic>& out);

const char* SeverityName(Severity severity);
bool HasErrors(const std::vector<Diagnostic>& diagnostics);

// "file:line:column: severity: message [code]"
std::string FormatText(const Diagnostic& d);
// "1 error, 2 warnings, 0 notes"
std::string FormatCounts(const std::vector<Diagnostic>& diagnostics);
// A JSON list of {file, line, column, severity, code, message}.
std::string FormatJson(const std::vector<Diagnostic>& diagnostics);

// Codes of the checker's own consistency tests: the checker's view of the
// skin text disagrees with the item's reader. Never expected; fuzzing looks
// for them.
inline constexpr std::string_view kInternalCode = "checker-internal";

}  // namespace check
