#include <cairo.h>

#include "base/text.h"
#include "platform/canvas.h"
#include "platform/linux/objects.h"
#include "platform/shell.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::IconSize;

class IconsTest : public TempFolderTest {
 protected:
  void TearDown() override {
    linux_backend::SetScreenDpi(0);
    TempFolderTest::TearDown();
  }
  int Index(const std::string& host) { return platform::FileIconIndex(Utf8ToUtf16(host)); }
};

TEST_F(IconsTest, OneSharedIndexPerIconInBothSizes) {
  WriteWhole(dir_ + "/a.txt", "hello");
  WriteWhole(dir_ + "/b.txt", "world");
  std::filesystem::create_directories(dir_ + "/folder");

  const int text = Index(dir_ + "/a.txt");
  ASSERT_GE(text, 0);
  EXPECT_EQ(Index(dir_ + "/b.txt"), text);
  const int folder = Index(dir_ + "/folder");
  ASSERT_GE(folder, 0);
  EXPECT_NE(folder, text);
  // A file that does not exist gets the icon its name suggests.
  const int guessed = Index(dir_ + "/missing.txt");
  EXPECT_GE(guessed, 0);

  EXPECT_EQ(platform::IconWidth(IconSize::large), 32);
  EXPECT_EQ(platform::IconHeight(IconSize::small), 16);
  cairo_surface_t* large = linux_backend::IconSurface(IconSize::large, text);
  cairo_surface_t* small = linux_backend::IconSurface(IconSize::small, text);
  ASSERT_TRUE(large && small);
  EXPECT_EQ(cairo_image_surface_get_width(large), 32);
  EXPECT_EQ(cairo_image_surface_get_height(large), 32);
  EXPECT_EQ(cairo_image_surface_get_width(small), 16);
  EXPECT_EQ(linux_backend::IconSurface(IconSize::large, -1), nullptr);
  EXPECT_EQ(linux_backend::IconSurface(IconSize::large, 100000), nullptr);
}

// Icons are kept per target, yet a target that changes is asked about again:
// a name that named nothing and is now a folder, a file rewritten as another
// type (no extension: its contents decide).
TEST_F(IconsTest, ATargetThatChangesGetsItsNewIcon) {
  std::filesystem::create_directories(dir_ + "/folder");
  const int folder = Index(dir_ + "/folder");
  ASSERT_GE(folder, 0);

  const int missing = Index(dir_ + "/later");
  std::filesystem::create_directories(dir_ + "/later");
  EXPECT_EQ(Index(dir_ + "/later"), folder);
  EXPECT_NE(missing, folder);

  const std::string target = dir_ + "/target";
  WriteWhole(target, "plain words\n");
  const int text = Index(target);
  ASSERT_GE(text, 0);
  EXPECT_EQ(Index(target), text);
  WriteWhole(target, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const int picture = Index(target);
  EXPECT_GE(picture, 0);
  EXPECT_NE(picture, text);
}

TEST_F(IconsTest, SizesFollowTheScreenResolution) {
  WriteWhole(dir_ + "/a.txt", "hello");
  const int text = Index(dir_ + "/a.txt");
  ASSERT_GE(text, 0);
  linux_backend::SetScreenDpi(192);
  EXPECT_EQ(platform::ScreenDpiY(), 192);
  EXPECT_EQ(platform::IconWidth(IconSize::large), 64);
  EXPECT_EQ(platform::IconWidth(IconSize::small), 32);
  EXPECT_EQ(Index(dir_ + "/a.txt"), text);
  EXPECT_EQ(cairo_image_surface_get_width(linux_backend::IconSurface(IconSize::large, text)), 64);
  EXPECT_EQ(cairo_image_surface_get_width(linux_backend::IconSurface(IconSize::small, text)), 32);
}

}  // namespace
