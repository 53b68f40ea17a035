#pragma once

// Follows the database folder while the window shows it. Change
// notifications on LocationData, its location folders and its encoder
// folders (re-armed as folders come and go) start a short gathering time, so
// a burst of changes (a copied encoder, a backup of every preset) is looked
// at once; a look every few seconds besides catches what notifications miss,
// such as a colleague's change on a network drive. Each look lists the
// folders and stats the files (it reads and writes nothing) and hands the
// difference from the last look to the window. The timers' looks list and
// stat on a thread of their own: on a network drive, or with thousands of
// encoders, that takes long enough to be felt in the window.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "config/database/folder_scan.h"
#include "config/database/location_database.h"
#include "protocol/background_work.h"

namespace tarvo::shell {

// How long changes are gathered after the first notification.
inline constexpr std::chrono::milliseconds kGatherChangesTime{300};
// How often the folder is looked at without a notification.
inline constexpr std::chrono::milliseconds kPeriodicLookInterval{10'000};

class DatabaseFollower : public QObject {
  Q_OBJECT

 public:
  // Gets the changes of each look that found any. Answers false when the
  // window cannot take them now (an operation or a box is up): they are
  // offered again, together with later ones, after the next gathering time.
  using ChangeHandler = std::function<bool(const database::FolderChanges& changes)>;

  explicit DatabaseFollower(ChangeHandler handler, QObject* parent = nullptr);

  // Follows `database` from its present state on (which must outlive the
  // follower or the next Start).
  void Start(const database::LocationDatabase& database);
  // Tests make the waits short.
  void SetIntervals(std::chrono::milliseconds gather, std::chrono::milliseconds periodic);
  // The shown encoder's folder (nothing: none): its files are watched too, so
  // a program that writes a file in place, rather than replacing it, is seen.
  void WatchEncoderFiles(const std::optional<std::filesystem::path>& folder);

  // One look now, on the calling thread: scan, compare with the last look,
  // hand over what changed.
  void LookNow();
  // One look with the scan on a worker; what changed is handed over on this
  // object's thread when the scan is done. A look asked for while one scans
  // follows it.
  void LookSoon();
  // Notifications seen and looks taken, for tests.
  int Notifications() const { return notifications_; }
  int Looks() const { return looks_; }

 private:
  void OnNotification();
  void Rearm();
  // Compares `now`, scanned for look number `look`, with the last look and
  // hands over what changed; a scan older than the last one taken is
  // dropped, so a slow scan never reverses what a later one saw.
  void Take(database::FolderSnapshot now, int look);
  // After a scan's run: the look asked for meanwhile.
  void ScanEnded();

  ChangeHandler handler_;
  const database::LocationDatabase* database_ = nullptr;
  database::FolderSnapshot last_;
  std::optional<std::filesystem::path> encoder_folder_;
  QFileSystemWatcher watcher_;
  QTimer gather_;
  QTimer periodic_;
  int notifications_ = 0;
  int looks_ = 0;
  // Scans are numbered as they start; the number of the last one taken.
  int scans_ = 0;
  int taken_look_ = 0;
  bool look_again_ = false;
  BackgroundWork scan_;  // last: its run ends before the above go away
};

}  // namespace tarvo::shell
