// Pictures that are cut off or far too large, named by image items: the
// load finishes with a picture that has no bitmap, the skin's good pictures
// still load, and only the oversized ones earn a word on stderr.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <iterator>

#include "badinput_fixture.h"

namespace {

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// The start of a PNG of width x height: its header and the first bytes of
// its pixels, enough for the size to be known. A decoder that trusted the
// size would allocate for all of it.
std::string PngStart(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         PngChunk("IDAT", std::string("\x78\xda\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01", 12));
}

// 1 x 1, one red pixel.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);

class BadPicturesTest : public BadInputTest {
 protected:
  std::string Folder() const { return skins_ + "/pics/"; }
  // A 64 x 48 picture in a gdk-pixbuf format, as bytes.
  std::string Saved(const char* type) const {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
    for (int y = 0; y < 48; ++y)  // stripes, so the coded data is not trivially short
      for (int x = 0; x < 64; ++x) {
        guchar* px = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * 3;
        px[0] = static_cast<guchar>(x * 4);
        px[1] = static_cast<guchar>(y * 5);
        px[2] = static_cast<guchar>((x ^ y) * 3);
      }
    const std::string path = dir_ + "/saved";
    EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), type, nullptr, nullptr)) << type;
    g_object_unref(p);
    return ReadWhole(path);
  }
};

TEST_F(BadPicturesTest, CutOffAndOversizedPicturesLoadAsEmptyPictures) {
  struct Case {
    const char* file;
    std::string bytes;
    bool oversized;
  };
  const std::string png = Saved("png");
  const std::string bmp = Saved("bmp");
  const std::string jpeg = Saved("jpeg");
  cairo_surface_t* wide_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20000, 1);
  ASSERT_EQ(cairo_surface_write_to_png(wide_surface, (dir_ + "/wide").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(wide_surface);

  const Case bad[] = {
      {"cut.png", png.substr(0, png.size() * 6 / 10), false},
      {"cut.bmp", bmp.substr(0, bmp.size() * 6 / 10), false},
      {"cut.jpg", jpeg.substr(0, jpeg.size() * 6 / 10), false},
      {"cut.gif", kGif.substr(0, 27), false},
      {"header.png", png.substr(0, 33), false},  // signature and header only
      {"empty.bmp", "", false},
      {"wide.png", ReadWhole(dir_ + "/wide"), true},
      {"claims-a-gigabyte.png", PngStart(16000, 16000), true},
  };
  std::string skin = "<main><row><page>\n";
  for (const Case& c : bad) {
    WriteWhole(Folder() + c.file, c.bytes);
    skin += std::string("<item type=\"image\" width=\"10\" height=\"10\">") + c.file + "</item>\n";
  }
  WriteWhole(Folder() + "good.gif", kGif);
  skin += "<item type=\"image\">good.gif</item>\n</page></row></main>\n";
  AddSkin("pics", skin);

  testing::internal::CaptureStderr();
  Load("pics");
  const std::string err = testing::internal::GetCapturedStderr();

  const std::size_t n = std::size(bad);
  ASSERT_EQ(g_skin.items.size(), n + 1);
  ASSERT_EQ(g_skin.pictures.size(), n + 1);
  std::size_t messages = 0;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(bad[i].file);
    EXPECT_EQ(g_skin.items[i].picture_index, static_cast<std::int32_t>(i));
    const Picture& p = g_skin.pictures[i];
    EXPECT_EQ(p.bitmap, nullptr);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    // One message for each oversized picture, naming it; none for the rest.
    const std::size_t at = err.find(bad[i].file);
    EXPECT_EQ(at != std::string::npos, bad[i].oversized) << err;
    EXPECT_EQ(at, err.rfind(bad[i].file)) << err;
    if (bad[i].oversized) ++messages;
  }
  EXPECT_NE(err.find("20000 x 1"), std::string::npos) << err;
  EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), messages) << err;

  const Picture& good = g_skin.pictures[n];
  EXPECT_NE(good.bitmap, nullptr);
  EXPECT_EQ(good.width, 1);
  EXPECT_EQ(good.height, 1);
}

}  // namespace
