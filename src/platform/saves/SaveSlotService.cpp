#include "platform/saves/SaveSlotService.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
      log::error("Save slots: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
  void bindText(int i, std::string_view s) { sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }
};

// Keys the service itself keeps in a slot (the save-current-scene option).
constexpr std::string_view kSceneKey = "service.scene";
constexpr std::string_view kPosX = "service.player.x", kPosY = "service.player.y", kPosZ = "service.player.z";

}  // namespace

std::string SaveSlotService::pathBeside(const std::string& prefsPath) {
  if (prefsPath.empty() || prefsPath == ":memory:") return ":memory:";
  return (fs::path(prefsPath).parent_path() / "saves.db").string();
}

SaveSlotService::SaveSlotService(Runtime& rt) : runtime_(rt) {
  auto* prefs = rt.service<PrefsStore>();
  open(prefs && prefs->persistent() ? pathBeside(prefs->path()) : std::string(":memory:"));
}

SaveSlotService::~SaveSlotService() {
  *alive_ = false;
  if (db_) sqlite3_close(db_);
}

bool SaveSlotService::exec(const char* sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    log::error("Save slots: {} ({})", err ? err : "error", sql);
    sqlite3_free(err);
    return false;
  }
  return true;
}

bool SaveSlotService::openAt(const std::string& path, std::string& why, bool* damaged) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (damaged) *damaged = false;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "cannot open";
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // Full sync: a committed slot survives a kill or a power cut.
  bool ok = exec("PRAGMA journal_mode=WAL;") && exec("PRAGMA synchronous=FULL;") &&
            exec("CREATE TABLE IF NOT EXISTS slots (slot INTEGER PRIMARY KEY NOT NULL, count INTEGER NOT NULL);") &&
            exec("CREATE TABLE IF NOT EXISTS slot_values (slot INTEGER NOT NULL, key TEXT NOT NULL, kind INTEGER NOT "
                 "NULL, i INTEGER, f REAL, s TEXT, PRIMARY KEY (slot, key)) WITHOUT ROWID;");
  if (!ok) {
    why = sqlite3_errmsg(db_);
    // Only a file SQLite calls damaged or not a database is the file's
    // fault; a read-only folder or a full disk is not, and such a file
    // keeps its saves where they are.
    int code = sqlite3_errcode(db_);
    if (damaged) *damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  } else if (!sound()) {
    why = "the integrity check failed";
    if (damaged) *damaged = true;
    ok = false;
  }
  if (!ok) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return ok;
}

bool SaveSlotService::sound() const { return integrityCheck() == "ok"; }

bool SaveSlotService::moveAside(const std::string& path, const std::string& why) {
  std::error_code ec;
  fs::path aside = path + ".unreadable";
  for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".unreadable-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    recoveryNotice_ = "Save data at \"" + path + "\" could not be read (" + why + ") and could not be moved aside (" +
                      ec.message() + "); saves of this run are not kept";
    log::error("{}", recoveryNotice_);
    return false;
  }
  for (const char* extra : {"-wal", "-shm"}) fs::remove(path + extra, ec);
  recoveryNotice_ = "Save data at \"" + path + "\" could not be read (" + why + "); it was moved to \"" +
                    aside.string() + "\" and the game starts with no saves";
  log::error("{}", recoveryNotice_);
  return true;
}

void SaveSlotService::open(const std::string& path) {
  path_ = path;
  persistent_ = false;
  recoveryNotice_.clear();
  std::string why;
  if (path != ":memory:") {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    bool existed = fs::exists(path, ec);
    bool damaged = false;
    if (openAt(path, why, &damaged)) {
      persistent_ = true;
      return;
    }
    if (existed && damaged) {
      if (moveAside(path, why) && openAt(path, why)) {
        persistent_ = true;
        return;
      }
    }
    if (recoveryNotice_.empty()) {
      recoveryNotice_ = "Save data at \"" + path + "\" cannot be used (" + why + "); saves of this run are not kept";
      log::error("{}", recoveryNotice_);
    }
  }
  openAt(":memory:", why);
}

std::string SaveSlotService::integrityCheck() const {
  if (!db_) return "no database";
  Statement st(db_, "PRAGMA quick_check;");
  if (!st || sqlite3_step(st.st) != SQLITE_ROW) return "check failed";
  auto* t = sqlite3_column_text(st.st, 0);
  return t ? reinterpret_cast<const char*>(t) : "check failed";
}

void SaveSlotService::setMaxPages(int pages) {
  if (!db_) return;
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823) + ";";
  exec(sql.c_str());
}

// ---- slots ------------------------------------------------------------------

bool SaveSlotService::write(int slot, const SaveData& data) {
  if (!db_) return false;
  if (!exec("BEGIN IMMEDIATE;")) return false;
  bool ok = true;
  {
    Statement del(db_, "DELETE FROM slot_values WHERE slot = ?1;");
    ok = del && (sqlite3_bind_int(del.st, 1, slot), sqlite3_step(del.st) == SQLITE_DONE);
  }
  if (ok) {
    Statement ins(db_, "INSERT INTO slot_values (slot, key, kind, i, f, s) VALUES (?1, ?2, ?3, ?4, ?5, ?6);");
    ok = bool(ins);
    for (auto it = data.begin(); ok && it != data.end(); ++it) {
      sqlite3_reset(ins.st);
      sqlite3_bind_int(ins.st, 1, slot);
      ins.bindText(2, it->first);
      sqlite3_bind_int(ins.st, 3, int(it->second.kind));
      sqlite3_bind_int64(ins.st, 4, it->second.i);
      sqlite3_bind_double(ins.st, 5, it->second.f);
      ins.bindText(6, it->second.s);
      ok = sqlite3_step(ins.st) == SQLITE_DONE;
    }
  }
  if (ok) {
    Statement head(db_, "INSERT INTO slots (slot, count) VALUES (?1, ?2) ON CONFLICT(slot) DO UPDATE SET count = ?2;");
    ok = head && (sqlite3_bind_int(head.st, 1, slot), sqlite3_bind_int64(head.st, 2, (long long)data.size()),
                  sqlite3_step(head.st) == SQLITE_DONE);
  }
  if (ok) ok = exec("COMMIT;");
  if (!ok) {
    log::error("Save slots: writing slot {} failed: {}; the previous save of that slot is kept", slot,
               sqlite3_errmsg(db_));
    char* err = nullptr;
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, &err);  // fails harmlessly when SQLite already rolled back
    sqlite3_free(err);
  }
  return ok;
}

SaveData SaveSlotService::read(int slot) const {
  SaveData out;
  readInto(slot, out);
  return out;
}

bool SaveSlotService::readInto(int slot, SaveData& out) const {
  out.clear();
  if (!db_) return false;
  long long count = -1;
  {
    Statement head(db_, "SELECT count FROM slots WHERE slot = ?1;");
    if (!head) return false;
    sqlite3_bind_int(head.st, 1, slot);
    if (sqlite3_step(head.st) != SQLITE_ROW) return false;
    count = sqlite3_column_int64(head.st, 0);
  }
  Statement st(db_, "SELECT key, kind, i, f, s FROM slot_values WHERE slot = ?1 ORDER BY key;");
  if (!st) return false;
  sqlite3_bind_int(st.st, 1, slot);
  while (sqlite3_step(st.st) == SQLITE_ROW) {
    SaveValue v;
    int kind = sqlite3_column_int(st.st, 1);
    v.kind = kind == 1 ? SaveValue::Kind::Float : kind == 2 ? SaveValue::Kind::String : SaveValue::Kind::Int;
    v.i = sqlite3_column_int64(st.st, 2);
    v.f = sqlite3_column_double(st.st, 3);
    if (auto* t = sqlite3_column_text(st.st, 4)) v.s = reinterpret_cast<const char*>(t);
    out.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0)), std::move(v));
  }
  if ((long long)out.size() != count) {
    // Cannot happen through write(); a hand-edited file must not half-apply.
    log::error("Save slots: slot {} holds {} values where its header says {}; it is not used", slot, out.size(), count);
    out.clear();
    return false;
  }
  return true;
}

bool SaveSlotService::hasSave(int slot) const {
  if (!db_) return false;
  Statement st(db_, "SELECT 1 FROM slots WHERE slot = ?1;");
  if (!st) return false;
  sqlite3_bind_int(st.st, 1, slot);
  return sqlite3_step(st.st) == SQLITE_ROW;
}

bool SaveSlotService::deleteSave(int slot) {
  if (!db_ || !exec("BEGIN IMMEDIATE;")) return false;
  bool ok = true;
  for (const char* sql : {"DELETE FROM slot_values WHERE slot = ?1;", "DELETE FROM slots WHERE slot = ?1;"}) {
    Statement st(db_, sql);
    ok = ok && st && (sqlite3_bind_int(st.st, 1, slot), sqlite3_step(st.st) == SQLITE_DONE);
  }
  if (ok && exec("COMMIT;")) return true;
  log::error("Save slots: deleting slot {} failed: {}", slot, sqlite3_errmsg(db_));
  exec("ROLLBACK;");
  return false;
}

bool SaveSlotService::save(int slot) {
  post({SaveNotice::SaveStarted, slot, true, {}});
  SaveData data;
  for (auto& p : participants_)
    if (p.capture) p.capture(data);
  if (saveCurrentScene) {
    data[std::string(kSceneKey)] = SaveValue::ofString(runtime_.activeSceneName());
    if (SceneObject* player = runtime_.findWithTag("Player")) {
      Vec3 pos = player->position();
      data[std::string(kPosX)] = SaveValue::ofFloat(pos.x);
      data[std::string(kPosY)] = SaveValue::ofFloat(pos.y);
      data[std::string(kPosZ)] = SaveValue::ofFloat(pos.z);
    }
  }
  bool ok = write(slot, data);
  post({SaveNotice::SaveEnded, slot, ok, {}});
  return ok;
}

bool SaveSlotService::load(int slot) {
  if (!hasSave(slot)) return false;
  SaveData data;
  bool ok = readInto(slot, data);
  auto alive = alive_;
  runtime_.mainThread().post([this, alive, slot, ok, data = std::move(data)] {
    if (!*alive) return;
    deliver({SaveNotice::LoadStarted, slot, true, {}});
    if (ok) {
      applyData(slot, data);
      deliver({SaveNotice::SaveDataApplied, slot, true, {}});
    }
    deliver({SaveNotice::LoadEnded, slot, ok, {}});
  });
  return true;
}

void SaveSlotService::applyData(int slot, const SaveData& data) {
  for (size_t i = 0; i < participants_.size(); ++i)
    if (auto apply = participants_[i].apply) apply(data);
  auto scene = data.find(kSceneKey);
  if (scene != data.end() && scene->second.s == runtime_.activeSceneName() &&
      data.contains(kPosX) && data.contains(kPosY) && data.contains(kPosZ))
    if (SceneObject* player = runtime_.findWithTag("Player"))
      player->setPosition(Vec3(float(data.find(kPosX)->second.f), float(data.find(kPosY)->second.f),
                               float(data.find(kPosZ)->second.f)));
  log::info("Save slot {} applied", slot);
}

// ---- scenes -----------------------------------------------------------------

bool SaveSlotService::loadScene(std::string_view nameAtSpawn) {
  std::string_view name = nameAtSpawn, spawn;
  if (auto at = nameAtSpawn.rfind('@'); at != std::string_view::npos) {
    name = nameAtSpawn.substr(0, at);
    spawn = nameAtSpawn.substr(at + 1);
  }
  if (!runtime_.loadScene(name)) return false;
  pendingSpawn_ = std::string(spawn);
  return true;
}

void SaveSlotService::sceneLoaded() {
  std::string spawn = std::move(pendingSpawn_);
  pendingSpawn_.clear();
  if (!spawn.empty()) {
    SceneObject* player = runtime_.findWithTag("Player");
    SceneObject* at = runtime_.find(spawn);
    if (!at) {
      log::warning("Scene \"{}\" has no spawn point \"{}\"; the player starts where the scene puts it",
                   runtime_.activeSceneName(), spawn);
    } else if (player && player != at) {
      player->setPosition(at->position());
      player->setRotation(at->rotation());
    }
  }
  post({SaveNotice::SceneLoaded, -1, true, runtime_.activeSceneName()});
}

// ---- participants and notifications ------------------------------------------

void SaveSlotService::addParticipant(std::string name, Capture capture, Apply apply) {
  removeParticipant(name);
  participants_.push_back({std::move(name), std::move(capture), std::move(apply)});
}

bool SaveSlotService::hasParticipant(std::string_view name) const {
  for (auto& p : participants_)
    if (p.name == name) return true;
  return false;
}

void SaveSlotService::removeParticipant(std::string_view name) {
  std::erase_if(participants_, [&](const Participant& p) { return p.name == name; });
}

int SaveSlotService::subscribe(SaveNotice notice, Handler handler) {
  subscribers_.push_back({++nextId_, notice, std::move(handler)});
  return nextId_;
}

void SaveSlotService::unsubscribe(int token) {
  for (auto& s : subscribers_)
    if (s.token == token) s.handler = nullptr;  // removed after delivery: a handler may unsubscribe itself
  if (subscribers_.size() > 64) std::erase_if(subscribers_, [](const Subscriber& s) { return !s.handler; });
}

int SaveSlotService::subscriberCount(SaveNotice notice) const {
  int n = 0;
  for (auto& s : subscribers_)
    if (s.notice == notice && s.handler) ++n;
  return n;
}

void SaveSlotService::post(SaveEvent e) {
  auto alive = alive_;
  runtime_.mainThread().post([this, alive, e = std::move(e)] {
    if (*alive) deliver(e);
  });
}

void SaveSlotService::deliver(const SaveEvent& e) {
  // Handlers may subscribe or unsubscribe while we deliver: go by token.
  std::vector<int> tokens;
  for (auto& s : subscribers_)
    if (s.notice == e.notice && s.handler) tokens.push_back(s.token);
  for (int t : tokens)
    for (size_t i = 0; i < subscribers_.size(); ++i)
      if (subscribers_[i].token == t && subscribers_[i].handler) {
        Handler h = subscribers_[i].handler;  // a copy: the handler may unsubscribe itself
        h(e);
        break;
      }
  std::erase_if(subscribers_, [](const Subscriber& s) { return !s.handler; });
}

}  // namespace eng
