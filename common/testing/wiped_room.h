#pragma once

#include <cstring>
#include <new>
#include <utility>

namespace common::testing {

// Room for one object, overwritten with `fill` when the object ends, as a reused allocation would
// be: a coroutine that resumes into the object afterwards reads none of the values the object
// left, and typically crashes where it would have read them.
template <typename T>
class WipedRoom {
 public:
  explicit WipedRoom(unsigned char fill = 0) : fill_(fill) {}
  ~WipedRoom() { end(); }
  WipedRoom(const WipedRoom&) = delete;
  WipedRoom& operator=(const WipedRoom&) = delete;

  template <typename... Args>
  T& make(Args&&... args) {
    object_ = new (bytes_) T(std::forward<Args>(args)...);
    return *object_;
  }
  void end() {
    if (!object_) return;
    object_->~T();
    object_ = nullptr;
    std::memset(bytes_, fill_, sizeof bytes_);
  }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
  unsigned char fill_;
  T* object_ = nullptr;
};

}  // namespace common::testing
