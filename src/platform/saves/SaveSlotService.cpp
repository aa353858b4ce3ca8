/*
 * Keeps numbered saves in an SQLite database and tells subscribers how saving, loading and scene
 * changes go. Saving gathers values from the registered participants into one map and writes it in
 * a single transaction; loading reads the map at once and hands it back to the participants in a
 * main-thread task. Each slot has a header row with its value count, which reading checks before
 * the data is used. Notices pass through the main-thread queue, and a shared alive flag stops
 * queued tasks from touching a destroyed service. If the file cannot be opened, an in-memory
 * database takes its place for the run.
 */
#include "platform/saves/SaveSlotService.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/SqliteDatabase.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Passed along with the SQL helpers' calls as the label for this database.
constexpr const char* kWhat = "Save slots";
// slots holds one header per save and slot_values its contents, one row per key. The pair (slot,
// key) is the primary key, so a slot cannot hold the same key twice.
constexpr const char* kTables =
    "CREATE TABLE slots (slot INTEGER PRIMARY KEY NOT NULL, count INTEGER NOT NULL);"
    "CREATE TABLE slot_values (slot INTEGER NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, i INTEGER, f REAL, "
    "s TEXT, PRIMARY KEY (slot, key)) WITHOUT ROWID;";

// Save files written before files were stamped hold exactly our two tables.
bool isUnstampedSaveFile(sqlite3* db) {
  // The names are joined in sorted order and compared as a whole, so one extra table or index
  // makes the file a stranger. '_' sorts before 's', which puts slot_values ahead of slots.
  // Neither table adds an automatic index to this list.
  sqlite::Statement st(db, "SELECT name FROM sqlite_master ORDER BY name;", kWhat);
  std::string names;
  while (st.row())
    if (auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))) names += std::string(n) + ";";
  return !st.failed() && names == "slot_values;slots;";
}

// Built on first use and shared by the file and in-memory databases, so both get the same tables.
const sqlite::Schema& schema() {
  static const sqlite::Schema s{kWhat, kSavesApplicationId, 1, kTables, isUnstampedSaveFile};
  return s;
}

// Keys the service itself keeps in a slot (the save-current-scene option).
constexpr std::string_view kSceneKey = "service.scene";
constexpr std::string_view kPosX = "service.player.x", kPosY = "service.player.y", kPosZ = "service.player.z";

}  // namespace

// Saves live in the same folder as the preferences file: "data/prefs.db" gives "data/saves.db".
// In-memory or unnamed preferences lead to in-memory saves too.
std::string SaveSlotService::pathBeside(const std::string& prefsPath) {
  if (prefsPath.empty() || prefsPath == ":memory:") return ":memory:";
  return (fs::path(prefsPath).parent_path() / "saves.db").string();
}

// The preferences service has to be registered beforehand for saves to reach disk; without it they
// stay in memory.
SaveSlotService::SaveSlotService(Runtime& rt) : runtime_(rt) {
  auto* prefs = rt.service<PrefsStore>();
  open(prefs ? pathBeside(prefs->requestedPath()) : std::string(":memory:"));
}

// Clearing the flag comes first. Tasks still queued hold their own share of it and check it before
// using this object.
SaveSlotService::~SaveSlotService() {
  *alive_ = false;
  if (db_) sqlite3_close(db_);
}

bool SaveSlotService::exec(const char* sql) const { return sqlite::exec(db_, sql, kWhat); }

// Can be called again to switch files: the old connection is closed and the earlier notice and
// state are reset. persistent_ becomes true only for a database on disk, and recoveryNotice_ keeps
// the text explaining any trouble.
void SaveSlotService::open(const std::string& path) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  path_ = path;
  persistent_ = false;
  recoveryNotice_.clear();
  if (path != ":memory:") {
    std::error_code ec;
    // Errors are deliberately collected in ec and not examined, because a folder that could not be
    // made shows up when the database is opened.
    fs::create_directories(fs::path(path).parent_path(), ec);
    sqlite::Opened o = sqlite::openOwn(path, schema());
    db_ = o.db;
    persistent_ = db_ != nullptr;
    if (o.result == sqlite::OpenResult::Recreated)
      recoveryNotice_ = "Save data at \"" + path + "\" could not be read (" + o.reason + "); it was moved to \"" +
                        o.movedTo + "\" and the game starts with no saves";
    else if (o.result == sqlite::OpenResult::Foreign)
      recoveryNotice_ = "Save data at \"" + path + "\" is " + o.reason +
                        "; it is left untouched and saves of this run are not kept";
    else if (!db_)
      recoveryNotice_ = "Save data at \"" + path + "\" cannot be used (" + o.reason + "); saves of this run are not kept";
    if (!recoveryNotice_.empty()) log::error("{}", recoveryNotice_);
    if (db_) return;
  }
  // Reached for an in-memory path, and also when the file gave no connection, so the game can
  // still save and load during this run.
  db_ = sqlite::openOwn(":memory:", schema()).db;
}

// Returns the first row of SQLite's check, which is "ok" for a sound database and otherwise the
// first problem found.
std::string SaveSlotService::integrityCheck() const {
  if (!db_) return "no database";
  sqlite::Statement st(db_, "PRAGMA quick_check;", kWhat);
  if (!st.row()) return "check failed";
  auto* t = sqlite3_column_text(st.get(), 0);
  return t ? reinterpret_cast<const char*>(t) : "check failed";
}

// Limits how large the database may grow; zero or a negative number lifts the limit to the large
// value here. SQLite keeps this per connection, so open() starts without it.
void SaveSlotService::setMaxPages(int pages) {
  if (!db_) return;
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823) + ";";
  exec(sql.c_str());
}

// ---- slots ------------------------------------------------------------------

bool SaveSlotService::write(int slot, const SaveData& data) {
  // Replaces the whole slot inside one transaction: old values are deleted, new ones inserted, the
  // header updated, then all of it committed. Each step runs only if the one before succeeded, so
  // a key absent from data does not linger from the previous save.
  if (!db_) return false;
  if (!exec("BEGIN IMMEDIATE;")) return false;
  bool ok = true;
  {
    sqlite::Statement del(db_, "DELETE FROM slot_values WHERE slot = ?1;", kWhat);
    del.bindInt64(1, slot);
    ok = del.run();
  }
  if (ok) {
    sqlite::Statement ins(db_, "INSERT INTO slot_values (slot, key, kind, i, f, s) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
                          kWhat);
    ok = bool(ins);
    // One prepared statement serves all rows and is reset before each. All three value columns are
    // written whatever the kind, and kind says which one counts when reading.
    for (auto it = data.begin(); ok && it != data.end(); ++it) {
      ins.reset();
      ins.bindInt64(1, slot);
      ins.bindText(2, it->first);
      ins.bindInt64(3, int(it->second.kind));
      ins.bindInt64(4, it->second.i);
      ins.bindDouble(5, it->second.f);
      ins.bindText(6, it->second.s);
      ok = ins.run();
    }
  }
  if (ok) {
    sqlite::Statement head(
        db_, "INSERT INTO slots (slot, count) VALUES (?1, ?2) ON CONFLICT(slot) DO UPDATE SET count = ?2;", kWhat);
    head.bindInt64(1, slot);
    // The header stores the number of values so that readInto() can tell a complete slot from a
    // partial one. An empty save still gets a header with count 0 and therefore exists.
    head.bindInt64(2, (long long)data.size());
    ok = head.run();
  }
  if (ok) ok = exec("COMMIT;");
  if (!ok) {
    // The message is logged before the rollback, since that is another call on the connection and
    // would replace the error text.
    log::error("Save slots: writing slot {} failed: {}; the previous save of that slot is kept", slot,
               sqlite3_errmsg(db_));
    char* err = nullptr;
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, &err);  // fails harmlessly when SQLite already rolled back
    sqlite3_free(err);
  }
  return ok;
}

// Gives an empty map both for a missing slot and for an empty save; readInto() tells the two
// apart.
SaveData SaveSlotService::read(int slot) const {
  SaveData out;
  readInto(slot, out);
  return out;
}

// Fills out and returns true only if the slot has a header and as many values as it states. On
// failure out is empty, so the caller never sees part of a save.
bool SaveSlotService::readInto(int slot, SaveData& out) const {
  out.clear();
  if (!db_) return false;
  long long count = -1;
  {
    sqlite::Statement head(db_, "SELECT count FROM slots WHERE slot = ?1;", kWhat);
    head.bindInt64(1, slot);
    if (!head.row()) return false;
    count = sqlite3_column_int64(head.get(), 0);
  }
  sqlite::Statement st(db_, "SELECT key, kind, i, f, s FROM slot_values WHERE slot = ?1 ORDER BY key;", kWhat);
  st.bindInt64(1, slot);
  while (st.row()) {
    SaveValue v;
    sqlite3_stmt* row = st.get();
    int kind = sqlite3_column_int(row, 1);
    // A kind other than 1 or 2 is read as Int.
    v.kind = kind == 1 ? SaveValue::Kind::Float : kind == 2 ? SaveValue::Kind::String : SaveValue::Kind::Int;
    v.i = sqlite3_column_int64(row, 2);
    v.f = sqlite3_column_double(row, 3);
    if (auto* t = sqlite3_column_text(row, 4)) v.s = reinterpret_cast<const char*>(t);
    auto* key = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    out.emplace(key ? key : "", std::move(v));
  }
  if (st.failed() || (long long)out.size() != count) {
    // Cannot happen through write(); a hand-edited file must not half-apply.
    log::error("Save slots: slot {} holds {} values where its header says {}; it is not used", slot, out.size(), count);
    out.clear();
    return false;
  }
  return true;
}

bool SaveSlotService::hasSave(int slot) const {
  if (!db_) return false;
  sqlite::Statement st(db_, "SELECT 1 FROM slots WHERE slot = ?1;", kWhat);
  st.bindInt64(1, slot);
  return st.row();
}

bool SaveSlotService::deleteSave(int slot) {
  if (!db_ || !exec("BEGIN IMMEDIATE;")) return false;
  bool ok = true;
  // Values and header go in the same transaction, so hasSave() cannot report a slot whose values
  // are already gone.
  for (const char* sql : {"DELETE FROM slot_values WHERE slot = ?1;", "DELETE FROM slots WHERE slot = ?1;"}) {
    sqlite::Statement st(db_, sql, kWhat);
    st.bindInt64(1, slot);
    ok = ok && st.run();
  }
  if (ok && exec("COMMIT;")) return true;
  log::error("Save slots: deleting slot {} failed: {}", slot, sqlite3_errmsg(db_));
  exec("ROLLBACK;");
  return false;
}

// Captures and writes before returning; only the notices are queued. The result is that of the
// write, and SaveEnded carries the same one.
bool SaveSlotService::save(int slot) {
  post({SaveNotice::SaveStarted, slot, true, {}});
  SaveData data;
  for (auto& p : participants_)
    if (p.capture) p.capture(data);
  // Added after the participants, so these service keys win over a participant that used the same
  // name. Without a player only the scene name is stored.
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

// Returns false only if the slot has no save. One that exists but fails to read still returns
// true, and its failure is reported by LoadEnded.
bool SaveSlotService::load(int slot) {
  if (!hasSave(slot)) return false;
  SaveData data;
  bool ok = readInto(slot, data);
  auto alive = alive_;
  // The data is read already and moved into the task, so writing to the slot in the meantime does
  // not change what is applied. Notices are delivered directly inside it, which keeps them in
  // order around applyData().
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
  // Goes by index and copies each function before calling it, because an apply function may add or
  // remove participants and move the list's storage.
  for (size_t i = 0; i < participants_.size(); ++i)
    if (auto apply = participants_[i].apply) apply(data);
  auto scene = data.find(kSceneKey);
  // The position is restored only if the save was made in the scene now active, as its coordinates
  // mean nothing elsewhere. This does not switch scenes.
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
  // Splits at the last '@': "cave@door" loads "cave" and places the player at "door", while
  // "a@b@c" loads "a@b". Without an '@' the spawn name is empty.
  if (auto at = nameAtSpawn.rfind('@'); at != std::string_view::npos) {
    name = nameAtSpawn.substr(0, at);
    spawn = nameAtSpawn.substr(at + 1);
  }
  if (!runtime_.loadScene(name)) return false;
  // Copied into a string because the view belongs to the caller, while the name is needed later in
  // sceneLoaded(). A failed load leaves the pending spawn as it was.
  pendingSpawn_ = std::string(spawn);
  return true;
}

void SaveSlotService::sceneLoaded() {
  // Taken and cleared at once, so a spawn name serves a single scene load.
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
  // The slot is -1 because this notice concerns no save.
  post({SaveNotice::SceneLoaded, -1, true, runtime_.activeSceneName()});
}

// ---- participants and notifications ------------------------------------------

void SaveSlotService::addParticipant(std::string name, Capture capture, Apply apply) {
  // A name is registered once at most: adding it again replaces the old functions and moves the
  // participant to the end of the order.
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

// The token identifies the subscription for unsubscribe(). The counter only goes up, so an old
// token does not match a later subscriber.
int SaveSlotService::subscribe(SaveNotice notice, Handler handler) {
  subscribers_.push_back({++nextId_, notice, std::move(handler)});
  return nextId_;
}

void SaveSlotService::unsubscribe(int token) {
  for (auto& s : subscribers_)
    if (s.token == token) s.handler = nullptr;  // removed after delivery: a handler may unsubscribe itself
  // Removing entries here is tolerated even in the middle of a delivery, since deliver() looks
  // each token up afresh and calls a copy of the handler.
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
  // The tokens are fixed before the first call, so a handler added during delivery waits for the
  // next event, and one unsubscribed before its turn is skipped.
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
