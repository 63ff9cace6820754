// A zero-filled array on the run time's heap, released by reset() or on
// destruction. Large arrays cost nothing until they are touched: calloc
// hands out pages that the system fills with zeros as they are first used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace tobrino {

template <class T>
class HeapArray {
 public:
  // Replaces the contents with `count` zero-filled elements. Memory that
  // cannot be had throws std::bad_alloc, as the standard containers do.
  void Allocate(std::size_t count) {
    data_.reset(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T))));
    size_ = data_ ? count : 0;
    if (!data_) throw std::bad_alloc();
  }
  void reset() {
    data_.reset();
    size_ = 0;
  }
  explicit operator bool() const { return data_ != nullptr; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> data_;
  std::size_t size_ = 0;
};

}  // namespace tobrino
