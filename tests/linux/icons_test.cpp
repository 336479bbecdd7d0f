#include <cairo.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "platform/canvas.h"
#include "platform/linux/canvas_tools.h"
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

// A canvas's pixel words, as they lie.
std::uint32_t& Word(CanvasHandle canvas, int x, int y) {
  cairo_surface_t* s = canvas->surface;
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

// A canvas whose pixel at (x, y) is pixel(x, y), opaque.
template <typename Pixel>
CanvasHandle CanvasOf(int w, int h, Pixel pixel) {
  CanvasHandle c = platform::CreateCanvas(w, h);
  cairo_surface_flush(c->surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Word(c, x, y) = 0xFF000000u | pixel(x, y);
  cairo_surface_mark_dirty(c->surface);
  return c;
}

// A canvas of pixels that vary in every channel.
CanvasHandle GroundCanvas(int w, int h) {
  return CanvasOf(w, h, [](int x, int y) {
    return static_cast<std::uint32_t>((x * 37 + y * 11) % 256 << 16 | (x * 5 + y * 67 + 90) % 256 << 8 |
                                      (x * 101 + y * 23 + 7) % 256);
  });
}

// The surface drawn as cairo draws it with its default operator, OVER.
void DrawWithCairo(CanvasHandle canvas, cairo_surface_t* icon, int x, int y) {
  cairo_set_source_surface(canvas->cr, icon, x, y);
  cairo_rectangle(canvas->cr, x, y, cairo_image_surface_get_width(icon), cairo_image_surface_get_height(icon));
  cairo_fill(canvas->cr);
  cairo_surface_flush(canvas->surface);
}

// Where two canvases of one size differ first, or "" when they do not.
std::string FirstDifference(CanvasHandle a, CanvasHandle b) {
  cairo_surface_flush(a->surface);
  cairo_surface_flush(b->surface);
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x)
      if (Word(a, x, y) != Word(b, x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "at %d,%d: %08x, cairo %08x", x, y, Word(a, x, y), Word(b, x, y));
        return text;
      }
  return "";
}

cairo_surface_t* SurfaceOf(int w, int h, const std::vector<std::uint32_t>& words) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] =
          words[static_cast<std::size_t>(y * w + x)];
  cairo_surface_mark_dirty(s);
  return s;
}

// Every alpha (a column each) over every value of every channel of the
// canvas (a row each), with source channels from 0 to the alpha: the blend
// gives cairo's own result bit for bit.
TEST(IconPixels, BlendAsCairoOverEveryAlphaAndChannelValue) {
  std::vector<std::uint32_t> words;
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t a = 0; a < 256; ++a)
      words.push_back(a << 24 | y % (a + 1) << 16 | (255 - y) % (a + 1) << 8 | (y * 7 + a) % (a + 1));
  IconPicture icon{SurfaceOf(256, 256, words), {}, {}};
  auto ground = [](int x, int y) {
    return static_cast<std::uint32_t>(y << 16 | (255 - y) << 8 | (x + 3 * y) % 256);
  };
  CanvasHandle ours = CanvasOf(256, 256, ground), cairos = CanvasOf(256, 256, ground);
  linux_backend::DrawIconPicture(ours, icon, 0, 0);
  DrawWithCairo(cairos, icon.surface, 0, 0);
  EXPECT_EQ(FirstDifference(ours, cairos), "");
  platform::DestroyCanvas(ours);
  platform::DestroyCanvas(cairos);
  cairo_surface_destroy(icon.surface);
}

// An icon of transparent, opaque and partly transparent runs of every
// length from 1 to 5 goes where cairo puts it, cut by each edge of the
// canvas at every row and column, and nowhere when far off.
TEST(IconPixels, CutToTheCanvasAtEveryEdgeAsCairoCutsThem) {
  constexpr int kW = 9, kH = 6;
  const char* rows[kH] = {
      ".o..bb.ooo",  // '.' transparent, 'o' opaque, 'b' blended
      "bbbbbo....",
      "ooooo.bbb.",
      "b.o.b.o.bo",
      "..........",
      "obbbbbooob",
  };
  std::vector<std::uint32_t> words;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(20 + 23 * (x + y * kW)) % 254 + 1;
      words.push_back(rows[y][x] == '.'   ? 0
                      : rows[y][x] == 'o' ? 0xFF000000u | static_cast<std::uint32_t>(x * 40 << 16 | y * 50 << 8 | 99)
                                          : a << 24 | (a / 2) << 16 | (a / 3) << 8 | a);
    }
  IconPicture icon{SurfaceOf(kW, kH, words), {}, {}};
  constexpr int kCanvasW = 13, kCanvasH = 10;
  std::vector<std::pair<int, int>> at;
  for (int y = -kH - 1; y <= kCanvasH + 1; ++y)
    for (int x = -kW - 1; x <= kCanvasW + 1; ++x) at.emplace_back(x, y);
  for (int far : {INT_MIN, INT_MIN + 1, -(1 << 30), 1 << 30, INT_MAX - 4, INT_MAX}) {
    at.emplace_back(far, 2);
    at.emplace_back(2, far);
    at.emplace_back(far, far);
  }
  for (const auto& [x, y] : at) {
    CanvasHandle ours = GroundCanvas(kCanvasW, kCanvasH), cairos = GroundCanvas(kCanvasW, kCanvasH);
    linux_backend::DrawIconPicture(ours, icon, x, y);
    DrawWithCairo(cairos, icon.surface, x, y);
    ASSERT_EQ(FirstDifference(ours, cairos), "") << "icon at " << x << "," << y;
    platform::DestroyCanvas(ours);
    platform::DestroyCanvas(cairos);
  }
  cairo_surface_destroy(icon.surface);
}

// The system lists' icons draw as cairo draws their surfaces, wherever they
// are cut.
TEST_F(IconsTest, DrawnAsCairoDrawsThem) {
  WriteWhole(dir_ + "/a.txt", "hello");
  std::filesystem::create_directories(dir_ + "/folder");
  for (const std::string name : {"a.txt", "folder"}) {
    const int index = Index(dir_ + "/" + name);
    ASSERT_GE(index, 0);
    for (IconSize size : {IconSize::large, IconSize::small}) {
      cairo_surface_t* surface = linux_backend::IconSurface(size, index);
      const int w = cairo_image_surface_get_width(surface);
      for (const auto& [x, y] : {std::pair{4, 4}, {-w / 2, 3}, {3, -w / 2}, {40 - w / 2, 5}, {6, 40 - w / 3}}) {
        CanvasHandle ours = GroundCanvas(40, 40), cairos = GroundCanvas(40, 40);
        platform::DrawIcon(ours, size, index, x, y);
        DrawWithCairo(cairos, surface, x, y);
        EXPECT_EQ(FirstDifference(ours, cairos), "") << name << " at " << x << "," << y;
        platform::DestroyCanvas(ours);
        platform::DestroyCanvas(cairos);
      }
    }
  }
}

}  // namespace
