#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QWidget;

namespace platform {

class BinaryMessenger;
class Engine;

// The plug-ins of one engine. Each engine has its own registrar, so two windows never share a
// plug-in object. Plug-ins are owned here, at most one per type, and destroyed in reverse order of
// registration (a later plug-in may use an earlier one until it is gone). The engine's view and
// messenger outlive every plug-in.
class PluginRegistrar {
 public:
  PluginRegistrar(Engine& engine, QWidget* view, BinaryMessenger& messenger);
  ~PluginRegistrar();

  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  Engine& engine() const { return *engine_; }
  // The engine's view; view()->window() is its top-level window.
  QWidget* view() const { return view_; }
  BinaryMessenger& messenger() const { return *messenger_; }

  // Takes ownership and returns the plug-in. A second plug-in of the same type is a programming
  // error: throws std::logic_error and the new object is destroyed.
  template <class T>
  T* add(std::unique_ptr<T> plugin);

  // The plug-in of exactly type T, or nullptr when none was added.
  template <class T>
  T* get() const;

  // Destroys every plug-in now, in reverse order. The engine calls this before its view and
  // messenger go away; get() returns nullptr afterwards.
  void clear();

 private:
  struct Entry {
    std::type_index type;
    std::unique_ptr<void, void (*)(void*)> object;
  };

  void* find(const std::type_info& type) const;
  void insert(Entry entry);

  Engine* engine_;
  QWidget* view_;
  BinaryMessenger* messenger_;
  std::vector<Entry> plugins_;
};

template <class T>
T* PluginRegistrar::add(std::unique_ptr<T> plugin) {
  if (!plugin) throw std::logic_error("PluginRegistrar::add: null plug-in");
  T* raw = plugin.get();
  insert(Entry{std::type_index(typeid(T)),
               std::unique_ptr<void, void (*)(void*)>(plugin.release(),
                                                      [](void* p) { delete static_cast<T*>(p); })});
  return raw;
}

template <class T>
T* PluginRegistrar::get() const {
  return static_cast<T*>(find(typeid(T)));
}

}  // namespace platform
