#include "app/core/tool_windows/groups/tool_window_group_store.h"

#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "common/async_event.h"

namespace app {
namespace {

using common::Json;

}  // namespace

// One write runs at a time; every save() meanwhile joins the next batch, which writes whatever
// state is latest when it starts.
struct ToolWindowGroupStore::Writes {
  struct Batch {
    common::AsyncEvent done;
    std::exception_ptr failure;
  };
  Prefs* prefs = nullptr;
  QString latest;
  std::shared_ptr<Batch> next;
  bool writing = false;

  static QCoro::Task<void> run(std::shared_ptr<Writes> self) {
    self->writing = true;
    while (self->next) {
      std::shared_ptr<Batch> batch = std::move(self->next);
      self->next.reset();
      try {
        co_await self->prefs->setStringChecked(key(), self->latest);
      } catch (...) {
        batch->failure = std::current_exception();
      }
      batch->done.set();
    }
    self->writing = false;
  }
};

ToolWindowGroupStore::ToolWindowGroupStore(Prefs& prefs) : prefs_(prefs), writes_(std::make_shared<Writes>()) {
  writes_->prefs = &prefs_;
}

QCoro::Task<void> ToolWindowGroupStore::save(const ToolWindowGroupStoreState& state) {
  std::shared_ptr<Writes> writes = writes_;
  writes->latest = encode(state);
  if (!writes->next) writes->next = std::make_shared<Writes::Batch>();
  std::shared_ptr<Writes::Batch> batch = writes->next;
  if (!writes->writing) Writes::run(writes);
  co_await batch->done.wait();
  if (batch->failure) std::rethrow_exception(batch->failure);
}

bool ToolWindowGroupStore::writing() const { return writes_->writing || writes_->next; }

QCoro::Task<ToolWindowGroupStoreState> ToolWindowGroupStore::restoreState() {
  const std::optional<QString> text = co_await prefs_.getString(key());
  co_return decode(text.value_or(QString()));
}

QString ToolWindowGroupStore::encode(const ToolWindowGroupStoreState& state) {
  Json groups = Json::array();
  for (const ToolWindowGroup& group : state.groups) groups.push_back(toJson(group));
  Json kinds = Json::array();
  for (const QString& kind : state.pinnedToolKinds) kinds.push_back(kind.toStdString());
  Json document = {{"version", 3},
                   {"groups", std::move(groups)},
                   {"primaryDisplayId", state.primaryDisplayId.toStdString()},
                   {"primaryGroupRevision", state.primaryGroupRevision},
                   {"pinnedToolKinds", std::move(kinds)}};
  if (state.primaryGroupId) document["primaryGroupId"] = state.primaryGroupId->toStdString();
  if (state.primaryWindowBounds) document["primaryWindowBounds"] = groupRectToJson(*state.primaryWindowBounds);
  if (state.primaryPinned) document["primaryPinned"] = *state.primaryPinned;
  return QString::fromStdString(common::writeJson(document));
}

ToolWindowGroupStoreState ToolWindowGroupStore::decode(const QString& text) {
  ToolWindowGroupStoreState state;
  if (text.isEmpty()) return state;
  const std::optional<Json> parsed = common::parseJson(text.toStdString());
  if (!parsed || !parsed->is_object()) return state;
  const Json& document = *parsed;
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer()) return state;
  const std::int64_t v = version->get<std::int64_t>();
  if (v < 1 || v > 3) return state;
  const auto groups = document.find("groups");
  if (groups == document.end() || !groups->is_array()) return state;
  for (const Json& entry : *groups) {
    if (auto group = toolWindowGroupFromJson(entry)) state.groups.push_back(std::move(*group));
  }
  if (v != 3) return state;

  auto field = [&](const char* name) -> const Json* {
    const auto it = document.find(name);
    return it == document.end() ? nullptr : &*it;
  };
  if (const Json* id = field("primaryGroupId"); id && id->is_string())
    state.primaryGroupId = QString::fromStdString(id->get<std::string>());
  if (const Json* bounds = field("primaryWindowBounds")) state.primaryWindowBounds = groupRectFromJson(*bounds);
  if (const Json* display = field("primaryDisplayId"); display && display->is_string())
    state.primaryDisplayId = QString::fromStdString(display->get<std::string>());
  if (const Json* pinned = field("primaryPinned"); pinned && pinned->is_boolean()) state.primaryPinned = pinned->get<bool>();
  if (const Json* revision = field("primaryGroupRevision"); revision && revision->is_number_integer())
    state.primaryGroupRevision = revision->get<std::int64_t>();
  if (const Json* kinds = field("pinnedToolKinds"); kinds && kinds->is_array()) {
    for (const Json& kind : *kinds) {
      if (kind.is_string()) state.pinnedToolKinds.push_back(QString::fromStdString(kind.get<std::string>()));
    }
  }
  return state;
}

}  // namespace app
