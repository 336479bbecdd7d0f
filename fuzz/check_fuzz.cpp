// The skin checker on arbitrary skin files: it must agree with the item's
// reading (no consistency finding), give positions inside the file and
// always produce valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fake/fake.h"
#include "tools/check/check.h"

namespace {

void Require(bool ok, const char* what, const std::vector<check::Diagnostic>& found) {
  if (ok) return;
  std::fprintf(stderr, "check fuzz: %s\n", what);
  for (const check::Diagnostic& d : found) std::fprintf(stderr, "  %s\n", check::FormatText(d).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake::Reset();
  // A few files for references to find: a picture that decodes, one that
  // does not, and a program.
  fake::AddFile(u"\\skins\\f\\a.gif", std::string("GIF89a\x10\x00\x10\x00", 10));
  fake::AddFile(u"\\skins\\f\\b.png", "not a picture");
  fake::AddFile(u"\\skins\\f\\tool.exe", "MZ");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check::CheckOptions options;
  options.dpi = size > 0 && (data[0] & 1) ? 192 : 96;
  const std::vector<check::Diagnostic> found =
      check::CheckSkinBytes(bytes, "skin.xml", u"\\skins\\f", options);
  // Lines are at most one more than the file's line breaks of either kind.
  std::size_t lines = 1;
  for (char ch : bytes) lines += ch == '\n' || ch == '\r';
  for (const check::Diagnostic& d : found) {
    Require(d.code != check::kInternalCode, "the checker disagrees with the item's reading", found);
    Require(d.line >= 1 && static_cast<std::size_t>(d.line) <= lines && d.column >= 1, "a position outside the file", found);
    Require(!d.message.empty() && !d.code.empty(), "an empty finding", found);
  }
  const std::string json = check::FormatJson(found);
  Require(!json.empty() && json.front() == '[', "no JSON list", found);
  for (const check::Diagnostic& d : found) (void)check::FormatText(d);
  return 0;
}
