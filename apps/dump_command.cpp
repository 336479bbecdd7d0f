// tessel2 dump: the skin model that a load makes of a skin, as JSON.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "commands.h"
#include "item/skin/model.h"
#include "item/skin/parse.h"
#include "item/skin/reader.h"
#include "item/text.h"
#include "model_json.h"

namespace {

SystemTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  SystemTime t;
  t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  t.day_of_week = static_cast<std::uint16_t>(tm.tm_wday);
  t.day = static_cast<std::uint16_t>(tm.tm_mday);
  t.hour = static_cast<std::uint16_t>(tm.tm_hour);
  t.minute = static_cast<std::uint16_t>(tm.tm_min);
  t.second = static_cast<std::uint16_t>(tm.tm_sec);
  t.milliseconds = static_cast<std::uint16_t>(ms.count());
  return t;
}

// A skin folder stands for the skin.xml inside it.
std::string SkinFilePath(const std::string& skin) {
  std::error_code ec;
  if (std::filesystem::is_directory(skin, ec)) return (std::filesystem::path(skin) / "skin.xml").string();
  return skin;
}

int Dump(const std::string& skin, int dpi) {
  const std::string path = SkinFilePath(skin);
  std::u16string text;
  // The files seam takes a relative path as one on the device; make it a
  // host path.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec || !ReadSkinText(Utf8ToUtf16(absolute.string()), text)) {
    std::cerr << "tessel2 dump: cannot open the skin file " << path << "\n";
    return 1;
  }
  g_skin.rows.clear();
  g_skin.pages.clear();
  g_skin.items.clear();
  g_skin.pictures.clear();
  g_skin.events.clear();
  g_skin.settings = DefaultSkinSettings();
  ParseSkinText(text, dpi, LocalNow());
  std::cout << SkinToJson().dump(2) << "\n";
  return 0;
}

}  // namespace

void AddDumpCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand(
      "dump",
      "Print the skin model that loading SKIN makes, as one JSON document:\n"
      "settings, rows, pages, items, pictures and events. Link icons and\n"
      "pictures are not resolved.");
  static std::string skin;
  static int dpi = 96;
  cmd->add_option("SKIN", skin, "Skin folder (holding skin.xml) or skin file")->required();
  cmd->add_option("--dpi", dpi,
                  "Vertical screen resolution in dots per inch; sets the height of rows "
                  "that give none")
      ->capture_default_str()
      ->check(CLI::Range(1, 10000));
  cmd->callback([] { g_exit_code = Dump(skin, dpi); });
}
