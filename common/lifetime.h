#pragma once

#include <memory>

namespace common {

// What an object's coroutines check after each await: whether the object still exists. The
// object holds a Lifetime (declared last, so that it ends first); a coroutine takes a guard
// before it awaits and, once resumed, touches the object only while the guard says it lives.
// For objects of one thread.
class Lifetime {
 public:
  class Guard {
   public:
    bool alive() const { return !token_.expired(); }

   private:
    friend class Lifetime;
    explicit Guard(std::weak_ptr<const int> token) : token_(std::move(token)) {}
    std::weak_ptr<const int> token_;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Guard guard() const { return Guard(token_); }

 private:
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

}  // namespace common
