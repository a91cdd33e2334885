#pragma once

// A small file system of its own (tmpfs, 2 MB), mounted while the object
// lives, that a test fills to the last byte and frees again. Mounting needs
// root: mounted() tells whether it worked.

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& where) : where_(where) {
    std::filesystem::create_directories(where_);
    mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=2m,mode=0755") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }

  // Writes a filler file until no byte more fits.
  void Fill() const {
    std::ofstream filler(where_ + "/filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
    filler.close();
    std::ofstream tail(where_ + "/filler-tail", std::ios::binary);
    while (tail.put('x') && tail.flush()) {
    }
  }
  void Free() const {
    std::filesystem::remove(where_ + "/filler");
    std::filesystem::remove(where_ + "/filler-tail");
  }

 private:
  std::string where_;
  bool mounted_ = false;
};
