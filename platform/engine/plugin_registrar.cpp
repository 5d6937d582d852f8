#include "platform/engine/plugin_registrar.h"

#include <algorithm>

namespace platform {

PluginRegistrar::PluginRegistrar(Engine& engine, QWidget* view, BinaryMessenger& messenger)
    : engine_(&engine), view_(view), messenger_(&messenger) {}

PluginRegistrar::~PluginRegistrar() { clear(); }

void PluginRegistrar::clear() {
  // Take each plug-in out before destroying it, so one that asks for another during its
  // destructor sees only those still alive.
  while (!plugins_.empty()) {
    Entry last = std::move(plugins_.back());
    plugins_.pop_back();
    last.object.reset();
  }
}

void* PluginRegistrar::find(const std::type_info& type) const {
  auto it = std::find_if(plugins_.begin(), plugins_.end(), [&](const Entry& e) { return e.type == type; });
  return it == plugins_.end() ? nullptr : it->object.get();
}

void PluginRegistrar::insert(Entry entry) {
  for (const Entry& e : plugins_) {
    if (e.type == entry.type)
      throw std::logic_error(std::string("PluginRegistrar::add: a plug-in of type ") + entry.type.name() +
                             " is already registered");
  }
  plugins_.push_back(std::move(entry));
}

}  // namespace platform
