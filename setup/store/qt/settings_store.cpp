/*
 * Keeps the settings in an INI file through short-lived QSettings objects. Reads and writes hold
 * the store's mutex while such an object exists, and writes meet in Store, which reports whether
 * the file was really written. Numbers are read as text and parsed here, so ReadNumber builds on
 * ReadText.
 */
#include "setup/store/qt/settings_store.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <charconv>
#include <utility>

#include "common/config_folder.h"
#include "common/text.h"

namespace tarvo::setup {
namespace {

constexpr auto kGroup = "Settings";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every access opens the file anew: QSettings reads it on construction and
// writes it, under its lock file, on sync().
class OpenSettings {
 public:
  explicit OpenSettings(const std::string& path)
      : settings_(QString::fromStdString(path), QSettings::IniFormat) {
    settings_.beginGroup(kGroup);
  }
  QSettings& operator*() { return settings_; }
  QSettings* operator->() { return &settings_; }

 private:
  QSettings settings_;
};

int Store(const std::string& path, std::string_view name, const QVariant& value) {
  if (path.empty()) {
    return -1;
  }
  OpenSettings settings(path);
  settings->setValue(ToQString(name), value);
  // setValue only changes the copy in memory; status() can tell of a failed write only after
  // sync() has tried it.
  settings->sync();
  return settings->status() == QSettings::NoError ? 0 : -1;
}

}  // namespace

QtSettingsStore::QtSettingsStore(std::string path) : path_(std::move(path)) {}

std::string QtSettingsStore::DefaultPath() {
  const auto folder = common::VendorConfigFolder();
  return folder ? (*folder / "TarvoSetup.conf").string() : std::string();
}

std::optional<std::string> QtSettingsStore::ReadText(std::string_view name) {
  if (path_.empty()) {
    return std::nullopt;
  }
  const std::lock_guard lock(mutex_);
  OpenSettings settings(path_);
  const QVariant value = settings->value(ToQString(name));
  // An invalid QVariant means the name is absent; a text stored empty is valid and is returned as
  // such.
  if (!value.isValid()) {
    return std::nullopt;
  }
  return value.toString().toStdString();
}

std::optional<int32_t> QtSettingsStore::ReadNumber(std::string_view name) {
  // ReadText takes and releases the mutex itself. Locking it here as well would deadlock, since
  // std::mutex is not recursive.
  const auto text = ReadText(name);
  if (!text) {
    return std::nullopt;
  }
  std::string_view digits = common::TrimBlanks(*text);
  // std::from_chars accepts a minus sign but no plus.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing must use up the whole text: "12x" stops at the x and gives nothing, and 3000000000
  // fails as out of range for 32 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

int QtSettingsStore::WriteText(std::string_view name, std::string_view value) {
  const std::lock_guard lock(mutex_);
  return Store(path_, name, ToQString(value));
}

int QtSettingsStore::WriteNumber(std::string_view name, int32_t value) {
  const std::lock_guard lock(mutex_);
  return Store(path_, name, value);
}

}  // namespace tarvo::setup
