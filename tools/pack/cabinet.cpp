// The package's cabinet, written with libgcab: the setup file first, then the
// setup library and the other files in descending order of their numbers, as
// the device's installer packages are laid out. Uncompressed, as they usually
// are.
#include <libgcab.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "tools/pack/pack.h"

namespace pack {
namespace {

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

template <typename T>
struct GPtr {
  T* p = nullptr;
  ~GPtr() {
    if (p) g_object_unref(p);
  }
};

// A stored file with its source's modification time (what the installer's
// date checks compare).
bool AddFile(GCabFolder* folder, const std::string& stored, const std::string& data,
             std::time_t mtime, std::string& error) {
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GCabFile* file = gcab_file_new_with_bytes(stored.c_str(), bytes);
  g_bytes_unref(bytes);
  GDateTime* when = g_date_time_new_from_unix_utc(mtime);
  gcab_file_set_date_time(file, when);
  g_date_time_unref(when);
  GError* e = nullptr;
  const bool ok = gcab_folder_add_file(folder, file, FALSE, nullptr, &e);
  g_object_unref(file);
  if (!ok) {
    error = std::string("cannot add ") + stored + ": " + (e ? e->message : "unknown error");
    if (e) g_error_free(e);
  }
  return ok;
}

std::time_t ModificationTime(const std::string& path) {
  struct stat st = {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

bool WriteCabinet(const Package& package, const std::string& output, std::string& error) {
  std::string setup_file;
  if (!WriteSetupFile(package, setup_file, error)) return false;

  struct Entry {
    std::string stored;
    std::string data;
    std::time_t mtime;
  };
  std::vector<Entry> entries;
  std::time_t newest = 0;
  auto load = [&](const std::string& source, const std::string& stored) {
    Entry e{stored, {}, ModificationTime(source)};
    if (!ReadWhole(source, e.data)) {
      error = "cannot read " + source;
      return false;
    }
    if (e.mtime > newest) newest = e.mtime;
    entries.push_back(std::move(e));
    return true;
  };
  if (!package.setup_library.empty()) {
    const std::string name = package.setup_library.substr(package.setup_library.rfind('/') + 1);
    if (!load(package.setup_library, StoredName(name, kSetupLibraryNumber))) return false;
  }
  for (std::size_t i = package.files.size(); i-- > 0;)
    if (!load(package.files[i].source, StoredName(package.files[i].name, static_cast<int>(i + 1))))
      return false;

  GPtr<GCabCabinet> cabinet{gcab_cabinet_new()};
  GPtr<GCabFolder> folder{gcab_folder_new(GCAB_COMPRESSION_NONE)};
  if (!AddFile(folder.p, StoredName(package.app_name, 0), setup_file, newest, error)) return false;
  for (const Entry& e : entries)
    if (!AddFile(folder.p, e.stored, e.data, e.mtime, error)) return false;
  GError* e = nullptr;
  if (!gcab_cabinet_add_folder(cabinet.p, folder.p, &e)) {
    error = std::string("cannot make the cabinet: ") + (e ? e->message : "unknown error");
    if (e) g_error_free(e);
    return false;
  }

  // A temporary file beside the output takes its place once complete.
  std::string temp = output + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write " + output + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  GPtr<GFile> file{g_file_new_for_path(temp.c_str())};
  GPtr<GFileOutputStream> stream{
      g_file_replace(file.p, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &e)};
  bool ok = stream.p && gcab_cabinet_write_simple(cabinet.p, G_OUTPUT_STREAM(stream.p), nullptr,
                                                  nullptr, nullptr, &e);
  if (stream.p) ok = g_output_stream_close(G_OUTPUT_STREAM(stream.p), nullptr, ok ? &e : nullptr) && ok;
  if (!ok) {
    error = "cannot write " + output + ": " + (e ? e->message : "unknown error");
    if (e) g_error_free(e);
    std::remove(temp.c_str());
    return false;
  }
  // mkstemp's file is private; a package is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(temp.c_str(), 0666 & ~mask);
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    error = "cannot write " + output + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ProcessorOfLibrary(const std::string& path, std::uint32_t& processor, std::string& machine,
                        std::string& error) {
  std::string data;
  if (!ReadWhole(path, data)) {
    error = "cannot read " + path;
    return false;
  }
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
  };
  if (data.size() < 0x40 || data.compare(0, 2, "MZ") != 0) {
    error = path + " is not a Windows library";
    return false;
  }
  const std::size_t pe = u16(0x3C) | (u16(0x3E) << 16);
  if (pe + 6 > data.size() || data.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    error = path + " is not a Windows library";
    return false;
  }
  const std::uint32_t type = u16(pe + 4);
  switch (type) {
    case 0x01C0:  // IMAGE_FILE_MACHINE_ARM
    case 0x01C2:  // IMAGE_FILE_MACHINE_THUMB
      processor = kProcessorStrongArm;
      machine = "ARM";
      return true;
    case 0x014C:
      processor = kProcessorIntel586;
      machine = "x86";
      return true;
    case 0x8664:
      processor = kProcessorAmd64;
      machine = "x86-64";
      return true;
    case 0x0166:
      processor = kProcessorMipsR4000;
      machine = "MIPS";
      return true;
    case 0x01A2:
      processor = kProcessorSh3;
      machine = "SH3";
      return true;
    case 0x01A6:
      processor = kProcessorSh4;
      machine = "SH4";
      return true;
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", type);
      error = path + ": machine type " + hex + " has no processor code of the installer";
      return false;
    }
  }
}

}  // namespace pack
