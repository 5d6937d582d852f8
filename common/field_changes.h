#pragma once

#include <optional>
#include <utility>

namespace common {

// How a state's copyWith applies its change set, member by member: a member left unset keeps its
// field. For a field that is itself optional, a set `clear` flag wins over a value.
template <class T>
void applyChange(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

template <class T>
void applyChange(T& field, std::optional<T>&& change) {
  if (change) field = std::move(*change);
}

template <class T>
void applyChange(std::optional<T>& field, const std::optional<T>& change, bool clear = false) {
  if (clear) {
    field.reset();
  } else if (change) {
    field.reset();
    field.emplace(*change);
  }
}

template <class T>
void applyChange(std::optional<T>& field, std::optional<T>&& change, bool clear = false) {
  if (clear) {
    field.reset();
  } else if (change) {
    field.reset();
    field.emplace(std::move(*change));
  }
}

}  // namespace common
