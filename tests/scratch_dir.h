// Scratch space for tests that make files: a fresh directory under TMPDIR (else /tmp) removed with
// all it holds when the object goes, also when the test fails or throws, and a working-directory
// change undone the same way. Declare the ScratchDir before a WorkingDirectory inside it, so that
// the old working directory is back before the scratch one is removed.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "lumbrek-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    // The real path, as the code under test sees it when it resolves the working directory.
    std::error_code ec;
    path_ = std::filesystem::canonical(pattern, ec);
    if (ec) {
      std::error_code ignored;
      std::filesystem::remove(pattern, ignored);
      throw std::system_error(ec, "real path of " + pattern);
    }
  }
  ~ScratchDir() {
    // A test may have left directories unreadable, unsearchable or read-only, and an ordinary user
    // cannot empty those: give the owner full rights on each one first.
    GrantOwner(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // Directories only, and never through a link: what a link points to is not the test's to change.
  static void GrantOwner(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      if (it->symlink_status(type_ec).type() == fs::file_type::directory) GrantOwner(it->path());
    }
  }

  std::filesystem::path path_;
};

class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path old_;
};
