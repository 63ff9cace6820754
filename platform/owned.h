// A resource of the system that closes with its owner: a descriptor, a
// handle. `Traits` says what stands for none and how one is closed.
#pragma once

namespace tobrino {

template <class Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() = default;
  explicit Owned(Value value) : value_(value) {}
  Owned(Owned&& other) noexcept : value_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Close();
      value_ = other.Release();
    }
    return *this;
  }
  ~Owned() { Close(); }

  Value get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::None(); }
  Value Release() {
    const Value value = value_;
    value_ = Traits::None();
    return value;
  }

 private:
  void Close() {
    if (value_ != Traits::None()) Traits::Close(value_);
  }

  Value value_ = Traits::None();
};

}  // namespace tobrino
