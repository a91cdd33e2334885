#pragma once

// Giving a new file the inode number of a removed one, as file systems on
// disk do: a file that takes a removed file's name may then pass for it by
// its inode alone.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Removes the file at path and makes a new one there holding bytes, which
// the file system gives the removed file's inode number: files made first
// take every free number below it. False when it gives another (file
// systems in memory may never give a number again).
inline bool ReplaceKeepingTheInodeNumber(const std::string& path, const std::string& bytes) {
  const ino_t inode = InodeOf(path);
  std::vector<std::string> fillers;
  for (int i = 0; i < 1000 && (fillers.empty() || InodeOf(fillers.back()) < inode); ++i) {
    fillers.push_back(path + ".filler" + std::to_string(i));
    std::ofstream(fillers.back()).close();
  }
  std::filesystem::remove(path);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  for (const std::string& filler : fillers) std::filesystem::remove(filler);
  return InodeOf(path) == inode;
}
