// The way back from Tcl callbacks to the C++ object that made them. Tcl owns
// a callback's data and may run it after its object is gone (a binding of a
// window that outlives it, an event handled while the object is destroyed),
// so a callback holds a WeakSelf, which gives the object while it lives and
// nullptr from the start of its destruction on.
//
//   class Counter {
//     ...
//     SelfHandle<Counter> self_{this};  // declared last: destroyed first
//   };
//   Bind(entry, "<Up>", [self = self_.Weak()](const Interp::Args&) {
//     if (Counter* counter = self.get()) counter->Step(true);
//   });
#pragma once

#include <memory>

namespace velmora::tk {

template <typename T>
class SelfHandle;

// What a callback holds: copyable, and never keeps the object alive.
template <typename T>
class WeakSelf {
 public:
  WeakSelf() = default;
  // The object, or nullptr once its handle is destroyed.
  T* get() const {
    std::shared_ptr<T*> cell = cell_.lock();
    return cell ? *cell : nullptr;
  }

 private:
  friend class SelfHandle<T>;
  explicit WeakSelf(std::weak_ptr<T*> cell) : cell_(std::move(cell)) {}
  std::weak_ptr<T*> cell_;
};

// Held by the object itself, as its last member, so that it is destroyed
// before the others: callbacks run while the other members go (a window's
// <Destroy> binding, a variable's trace) find nothing.
template <typename T>
class SelfHandle {
 public:
  explicit SelfHandle(T* object) : cell_(std::make_shared<T*>(object)) {}
  SelfHandle(const SelfHandle&) = delete;
  SelfHandle& operator=(const SelfHandle&) = delete;
  ~SelfHandle() { *cell_ = nullptr; }

  WeakSelf<T> Weak() const { return WeakSelf<T>(cell_); }

 private:
  std::shared_ptr<T*> cell_;
};

}  // namespace velmora::tk
