#include "config/shell/qt/database_follower.h"

#include <QSet>
#include <QStringList>
#include <system_error>
#include <utility>

namespace tarvo::shell {
namespace {

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

DatabaseFollower::DatabaseFollower(ChangeHandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  gather_.setSingleShot(true);
  gather_.setInterval(kGatherChangesTime);
  periodic_.setInterval(kPeriodicLookInterval);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DatabaseFollower::OnNotification);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DatabaseFollower::OnNotification);
  connect(&gather_, &QTimer::timeout, this, &DatabaseFollower::LookSoon);
  connect(&periodic_, &QTimer::timeout, this, &DatabaseFollower::LookSoon);
}

void DatabaseFollower::Start(const database::LocationDatabase& database) {
  database_ = &database;
  encoder_folder_.reset();
  // A scan of the folder shown before that is still under way is dropped
  // when it arrives.
  taken_look_ = ++scans_;
  last_ = database::ScanFolder(database);
  gather_.stop();
  Rearm();
  periodic_.start();
}

void DatabaseFollower::SetIntervals(std::chrono::milliseconds gather, std::chrono::milliseconds periodic) {
  gather_.setInterval(gather);
  periodic_.setInterval(periodic);
  if (periodic_.isActive()) {
    periodic_.start();
  }
}

void DatabaseFollower::WatchEncoderFiles(const std::optional<std::filesystem::path>& folder) {
  if (folder == encoder_folder_) {
    return;
  }
  encoder_folder_ = folder;
  Rearm();
}

void DatabaseFollower::OnNotification() {
  ++notifications_;
  // Restarted on each: a burst is looked at once, when it is over.
  gather_.start();
}

void DatabaseFollower::LookNow() {
  if (database_ == nullptr) {
    return;
  }
  ++looks_;
  const int look = ++scans_;
  gather_.stop();
  Take(database::ScanFolder(*database_), look);
}

void DatabaseFollower::LookSoon() {
  if (database_ == nullptr) {
    return;
  }
  gather_.stop();
  if (scan_.Running()) {
    look_again_ = true;
    return;
  }
  ++looks_;
  const int look = ++scans_;
  scan_.Start(
      [this, root = database_->Root(), look](const std::stop_token&) {
        database::FolderSnapshot now = database::ScanFolder(root);
        // Dropped by Qt if the follower is gone by then.
        QMetaObject::invokeMethod(
            this, [this, now = std::move(now), look]() mutable { Take(std::move(now), look); },
            Qt::QueuedConnection);
        return 0;
      },
      [this] { QMetaObject::invokeMethod(this, &DatabaseFollower::ScanEnded, Qt::QueuedConnection); });
}

void DatabaseFollower::ScanEnded() {
  if (std::exchange(look_again_, false)) {
    LookSoon();
  }
}

void DatabaseFollower::Take(database::FolderSnapshot now, int look) {
  if (look < taken_look_) {
    return;
  }
  taken_look_ = look;
  const database::FolderChanges changes = database::CompareSnapshots(last_, now);
  if (changes.Empty()) {
    return;
  }
  if (!handler_(changes)) {
    // Kept for later: the next look compares against the same old state.
    gather_.start();
    return;
  }
  last_ = std::move(now);
  if (changes.FoldersChanged() || !changes.changed_files.empty()) {
    Rearm();
  }
}

void DatabaseFollower::Rearm() {
  QSet<QString> wanted;
  if (database_ != nullptr) {
    const std::filesystem::path& root = database_->Root();
    std::error_code error;
    if (std::filesystem::is_directory(root, error)) {
      wanted.insert(PathText(root));
    } else if (std::filesystem::is_directory(root.parent_path(), error)) {
      // A new database: its first location makes LocationData.
      wanted.insert(PathText(root.parent_path()));
    }
    for (const auto& [location, encoders] : last_.locations) {
      wanted.insert(PathText(root / location));
      // An encoder added, removed or renamed changes its location's folder;
      // only the shown encoder's own folder and files are watched besides.
      // The others' files are the periodic look's: a watch for each of
      // thousands of encoders would cost the window's start a second and
      // run into the system's limit of watches.
      if (encoder_folder_ && encoder_folder_->parent_path() == root / location) {
        const auto shown = encoders.find(encoder_folder_->filename().string());
        if (shown != encoders.end()) {
          wanted.insert(PathText(*encoder_folder_));
          for (const auto& [file, stamp] : shown->second) {
            wanted.insert(PathText(*encoder_folder_ / file));
          }
        }
      }
    }
  }
  QStringList stale;
  for (const QStringList& list : {watcher_.directories(), watcher_.files()}) {
    for (const QString& path : list) {
      if (!wanted.contains(path)) {
        stale << path;
      }
    }
  }
  if (!stale.isEmpty()) {
    watcher_.removePaths(stale);
  }
  // A set: with thousands of encoders a list's search per path adds up to
  // seconds.
  QSet<QString> watched;
  for (const QStringList& list : {watcher_.directories(), watcher_.files()}) {
    for (const QString& path : list) {
      watched.insert(path);
    }
  }
  QStringList added;
  for (const QString& path : wanted) {
    if (!watched.contains(path)) {
      added << path;
    }
  }
  if (!added.isEmpty()) {
    // A path that went away meanwhile is refused; the next look re-arms.
    watcher_.addPaths(added);
  }
}

}  // namespace tarvo::shell
