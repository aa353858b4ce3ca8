#pragma once
// Numbered save slots on SQLite: the player's state kept between runs.
//
// A slot holds a flat, ordered map of named values (SaveData). What goes in
// is decided by participants: the game registers one capture/apply pair per
// kind of state (the player, designer-marked fields, ...); the service
// itself knows nothing of the game.
//
//   save(n)      captures every participant now and writes slot n in one
//                transaction: a slot is either the old one or the new one,
//                never a mix, even when the process is killed mid-write; a
//                write that fails (disk full, read-only folder) leaves the
//                previous slot as it was and is reported as failed.
//   load(n)      applies slot n to the scene in place (no scene reload), on
//                the main thread at the start of the next frame.
//   hasSave(n), deleteSave(n)
//   loadScene("Scene@Spawn")  loads a scene by name and puts the player (the
//                object tagged "Player") at the object named Spawn in it.
//
// Notifications (subscribe/unsubscribe), always delivered through the
// runtime's main-thread queue, never inside the call that caused them:
// save started, save ended (slot, success), load started, load ended (slot,
// success), save data applied, scene loaded.
//
// The service is a runtime module created on first use (of()); find() says
// whether one exists yet. Its database is "saves.db" beside the file the
// runtime's PrefsStore asked for (in memory when the preferences were asked
// to live in memory). The file is opened as the preferences are
// (SqliteDatabase.h): another program's database there is left untouched
// and the run keeps its saves in memory; a damaged save file is moved aside
// and the game starts with no saves. Both are logged once, and
// recoveryNotice() tells the front end to say so on screen.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Runtime.h"

struct sqlite3;

namespace eng {

// PRAGMA application_id of a save file: "LLSV".
inline constexpr int32_t kSavesApplicationId = 0x4C4C5356;

struct SaveValue {
  enum class Kind { Int = 0, Float = 1, String = 2 };
  Kind kind = Kind::Int;
  long long i = 0;
  double f = 0;
  std::string s;

  static SaveValue ofInt(long long v) { return {Kind::Int, v, 0, {}}; }
  static SaveValue ofFloat(double v) { return {Kind::Float, 0, v, {}}; }
  static SaveValue ofString(std::string v) { return {Kind::String, 0, 0, std::move(v)}; }
  bool operator==(const SaveValue&) const = default;
};

using SaveData = std::map<std::string, SaveValue, std::less<>>;

enum class SaveNotice { SaveStarted, SaveEnded, LoadStarted, LoadEnded, SaveDataApplied, SceneLoaded };

struct SaveEvent {
  SaveNotice notice = SaveNotice::SaveEnded;
  int slot = -1;        // -1 for the scene-loaded notice
  bool ok = true;       // save/load ended: whether it succeeded
  std::string scene;    // scene loaded: its name
};

class SaveSlotService : public RuntimeModule {
 public:
  explicit SaveSlotService(Runtime& rt);
  ~SaveSlotService() override;

  // The runtime's service, created (and its database opened) on first use.
  static SaveSlotService& of(Runtime& rt) { return rt.module<SaveSlotService>(); }
  static SaveSlotService* find(const Runtime& rt) { return rt.findModule<SaveSlotService>(); }
  // "saves.db" in the folder of `prefsPath` (":memory:" stays in memory).
  static std::string pathBeside(const std::string& prefsPath);

  // Reopens on another file (":memory:" for none). Replaces what is open.
  void open(const std::string& path);
  const std::string& path() const { return path_; }
  bool persistent() const { return persistent_; }
  // Set when the database found at start-up was damaged and moved aside
  // (persistent() stays true), or could not be used (saves in memory); the
  // text of the log line, for the front end.
  const std::string& recoveryNotice() const { return recoveryNotice_; }

  // ---- slots ------------------------------------------------------------
  // False when the slot could not be written (the old one is kept).
  bool save(int slot);
  // False when the slot holds no save (nothing is posted then).
  bool load(int slot);
  bool hasSave(int slot) const;
  bool deleteSave(int slot);
  // The stored values of a slot; empty when there is none or it is unreadable.
  SaveData read(int slot) const;
  // Writes `data` as slot n (what save() does after capturing).
  bool write(int slot, const SaveData& data);

  // With the option on, a save also records the active scene and the
  // player's position in it, and a load in that same scene puts the player
  // back there. Level ends switch it off: their slot is for the next scene.
  bool saveCurrentScene = true;

  // Loads a scene by name; "Name@Spawn" also places the player at the object
  // named Spawn there. False (logged) when the scene is unknown.
  bool loadScene(std::string_view nameAtSpawn);

  // ---- participants ---------------------------------------------------------
  using Capture = std::function<void(SaveData&)>;
  using Apply = std::function<void(const SaveData&)>;
  // A participant by name; adding a name again replaces the earlier one.
  void addParticipant(std::string name, Capture capture, Apply apply);
  bool hasParticipant(std::string_view name) const;
  void removeParticipant(std::string_view name);

  // ---- notifications --------------------------------------------------------
  using Handler = std::function<void(const SaveEvent&)>;
  int subscribe(SaveNotice notice, Handler handler);
  void unsubscribe(int token);
  int subscriberCount(SaveNotice notice) const;

  // Caps the database size in pages (0: no cap). A full disk looks the same
  // to SQLite, so tests use this to make writes fail.
  void setMaxPages(int pages);
  std::string integrityCheck() const;

  // RuntimeModule
  void sceneLoaded() override;

 private:
  bool exec(const char* sql) const;
  bool readInto(int slot, SaveData& out) const;
  void post(SaveEvent e);
  void deliver(const SaveEvent& e);
  void applyData(int slot, const SaveData& data);

  Runtime& runtime_;
  sqlite3* db_ = nullptr;
  std::string path_;
  bool persistent_ = false;
  std::string recoveryNotice_;
  std::string pendingSpawn_;

  struct Participant {
    std::string name;
    Capture capture;
    Apply apply;
  };
  std::vector<Participant> participants_;
  struct Subscriber {
    int token;
    SaveNotice notice;
    Handler handler;
  };
  std::vector<Subscriber> subscribers_;
  int nextId_ = 0;
  // Posted work checks this, so nothing runs after the service is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace eng
