// Every skin that ships checks clean, with no warning and no error, on one
// of the screens the device comes with.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.h"
#include "platform/linux/linux.h"
#include "tools/check/check.h"

namespace {

TEST(ShippedSkins, CheckClean) {
  const check::CheckOptions screens[] = {{240, 320, 96}, {480, 640, 192}};
  const std::filesystem::path skins = std::filesystem::path(TESSEL_SOURCE_ROOT) / "skins";
  int checked = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(skins, ec)) {
    const std::filesystem::path file = entry.path() / "skin.xml";
    if (!std::filesystem::is_regular_file(file)) continue;
    ++checked;
    std::string findings;
    bool clean = false;
    for (const check::CheckOptions& screen : screens) {
      linux_backend::SetScreenDpi(screen.dpi);
      std::vector<check::Diagnostic> found;
      ASSERT_TRUE(check::CheckSkinFile(Utf8ToUtf16(file.string()), file.string(),
                                       Utf8ToUtf16(entry.path().string()), screen, found));
      bool this_clean = true;
      for (const check::Diagnostic& d : found)
        if (d.severity != check::Severity::note) {
          this_clean = false;
          findings += "\n  at " + std::to_string(screen.screen_width) + "x" +
                      std::to_string(screen.screen_height) + ": " + check::FormatText(d);
        }
      clean = clean || this_clean;
    }
    EXPECT_TRUE(clean) << file << " is clean on no screen:" << findings;
  }
  linux_backend::SetScreenDpi(0);
  if (checked == 0) GTEST_SKIP() << "no skin ships yet under " << skins;
}

}  // namespace
