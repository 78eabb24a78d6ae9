#pragma once
// Puts process-wide settings back as they were, when it ends, unless the work under it is kept:
// an editor or a file reader sets them (the default truncations new factors start from, the
// remembered directories) before the study takes, or refuses, what they came with.

#include <functional>
#include <utility>

namespace pyxtar {

class RestoreUnlessKept {
 public:
  explicit RestoreUnlessKept(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~RestoreUnlessKept() {
    if (!kept_ && restore_) restore_();
  }
  RestoreUnlessKept(const RestoreUnlessKept&) = delete;
  RestoreUnlessKept& operator=(const RestoreUnlessKept&) = delete;
  // The study takes what set them: they stay.
  void keep() { kept_ = true; }

 private:
  std::function<void()> restore_;
  bool kept_ = false;
};

// Puts the remembered directories (platform/remembered_dirs.h) back as they are now.
RestoreUnlessKept rememberedDirectoriesAsTheyAre();

}  // namespace pyxtar
