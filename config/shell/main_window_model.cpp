/*
 * Decides what happens to the record files, the page set and the data buttons when the tree
 * selection moves or a button is pressed. Leaving a node stores the active page into the shared
 * records and writes them with SaveNodeFiles; arriving at a node fills the same records with
 * LoadNodeFiles. loaded_device_ and loaded_preset_ remember what the files held, and both the save
 * decision and the look for outside changes compare against them. OnSelectionChanging must
 * therefore run before OnSelectionChanged, because loading overwrites the values that still have
 * to be saved.
 */
#include "config/shell/main_window_model.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/file_save.h"

namespace tarvo::shell {

MainWindowModel::MainWindowModel(const database::LocationDatabase& database, database::LocationTree& tree,
                                 device::ParameterRecords& records, pages::PropertySheet& sheet,
                                 DataButtons& buttons)
    : database_(database), tree_(tree), records_(records), sheet_(sheet), buttons_(buttons) {}

// Both node ids and the page kind go back to their initial values, so the next node selected is
// loaded and gets its page set even if the new tree gives it the id of the node shown before.
void MainWindowModel::Start() {
  tree_.Build();
  selected_ = database::kNoNode;
  node_loaded_last_ = database::kNoNode;
  kind_shown_last_ = -1;
  sheet_.ShowLocationPage();
}

int MainWindowModel::KindOf(database::NodeId node) const {
  return tree_.IsNode(node) ? tree_.ImageIndex(node) : database::kLocationImage;
}

// Takes the bytes from the live records, so values still sitting in the active page are missing
// until StoreActivePage has run.
std::vector<std::uint8_t> MainWindowModel::CurrentImage(bool is_encoder) const {
  if (is_encoder) {
    const auto image = records_.device.ToBytes();
    return {image.begin(), image.end()};
  }
  const auto image = records_.preset.ToBytes();
  return {image.begin(), image.end()};
}

bool MainWindowModel::EncoderFolderGone(const database::EncoderRef& encoder) {
  const auto folder = database_.EncoderFolder(encoder);
  std::error_code error;
  // With an error code is_directory answers false instead of throwing, so a folder that cannot be
  // examined counts as gone too. A reference for which the database has no path does not.
  if (!folder || std::filesystem::is_directory(*folder, error)) {
    return false;
  }
  gone_encoder_ = encoder;
  return true;
}

// The choice rests on three states of the file: what it held when loaded, the window's image and
// what it holds now. The preset number comes from selected_, so the node being saved must be the
// selected one.
bool MainWindowModel::SaveRecordFile(const database::EncoderRef& encoder,
                                     std::optional<database::LoadedFile>& loaded,
                                     std::span<const std::uint8_t> image, bool is_encoder) {
  const auto path = is_encoder ? database_.EncoderFile(encoder, database::kDeviceFileName)
                               : database_.EncoderFile(
                                     encoder, database::PresetFileName(tree_.Node(selected_).preset_number));
  if (!path) {
    last_save_failure_ = is_encoder ? SaveFailure::kDeviceFile : SaveFailure::kPresetFile;
    return false;
  }
  if (!loaded || loaded->path != *path) {
    // Not loaded by us (nothing was selected before): as if found missing.
    loaded = database::LoadedFile{*path, std::nullopt, {}};
  }
  database::FileContent now = database::ReadFileContent(*path);
  switch (database::DecideSave(*loaded, image, now)) {
    case database::SaveStep::kNothingToWrite:
      // Adopts the content just read, so that OnFilesChangedOutside compares with this state and
      // no longer with the older load.
      loaded->on_disk = std::move(now);
      loaded->shown_image.assign(image.begin(), image.end());
      return true;
    case database::SaveStep::kWrite:
      break;
    case database::SaveStep::kAskFirst: {
      const ChangedFile changed{encoder, path->filename().string(), now, {image.begin(), image.end()}};
      const ChangedFileAnswer answer =
          question_ != nullptr ? question_->Ask(changed) : ChangedFileAnswer::kCancel;
      if (answer == ChangedFileAnswer::kOverwrite) {
        // Leaves the switch and goes on to the write below, as kWrite does.
        break;
      }
      if (answer == ChangedFileAnswer::kCompare && question_ != nullptr) {
        question_->Compare(changed);
      } else if (answer == ChangedFileAnswer::kReload) {
        // This resets and refills the members that `loaded` refers to, so nothing read from it
        // earlier holds afterwards. The save still counts as refused: the user sees the file's
        // values before the node is left.
        LoadNodeFiles(selected_);
        sheet_.RefreshActivePage();
      }
      last_save_failure_ = SaveFailure::kChangedOnDisk;
      return false;
    }
  }
  // Cleared first, so that a failure that sets no errno is not reported with the code of some
  // earlier call.
  errno = 0;
  if (!common::SaveFile(*path, image)) {
    last_save_errno_ = errno;
    last_save_failure_ = is_encoder ? SaveFailure::kDeviceFile : SaveFailure::kPresetFile;
    return false;
  }
  loaded->on_disk = std::vector<std::uint8_t>(image.begin(), image.end());
  loaded->shown_image.assign(image.begin(), image.end());
  return true;
}

bool MainWindowModel::SaveNodeFiles(database::NodeId node) {
  last_save_failure_ = SaveFailure::kNone;
  last_save_errno_ = 0;
  const auto encoder = tree_.EncoderOf(node);
  if (!encoder) {
    return true;
  }
  const bool is_encoder = tree_.Node(node).kind == database::NodeKind::kEncoder;
  // StoreActivePage stands first in the condition so that it also runs for a preset; the other way
  // round, && would skip it there.
  if (!sheet_.StoreActivePage() && is_encoder) {
    // A page that refuses its input keeps the old device.dat.
    last_save_failure_ = SaveFailure::kPageRefused;
    return false;
  }
  if (EncoderFolderGone(*encoder)) {
    last_save_failure_ = SaveFailure::kFolderGone;
    return false;
  }
  const std::vector<std::uint8_t> image = CurrentImage(is_encoder);
  return SaveRecordFile(*encoder, is_encoder ? loaded_device_ : loaded_preset_, image, is_encoder);
}

namespace {

// Reads a record file once, for both the values and the remembered content.
template <typename Record>
database::LoadedFile LoadRecordFile(const std::optional<std::filesystem::path>& path, Record& record,
                                    bool& loaded) {
  database::LoadedFile file;
  if (path) {
    file.path = *path;
    file.on_disk = database::ReadFileContent(*path);
  }
  loaded = file.on_disk.has_value();
  if (loaded) {
    record.ApplyBytes(*file.on_disk);
  }
  // Taken from the record and not from the file's bytes, so that it has the form CurrentImage
  // produces and a later difference means an edit. Without a file it is the image of the values
  // the record already had.
  const auto image = record.ToBytes();
  file.shown_image.assign(image.begin(), image.end());
  return file;
}

}  // namespace

void MainWindowModel::LoadDeviceRecord(const database::EncoderRef& encoder) {
  bool loaded = false;
  loaded_device_ =
      LoadRecordFile(database_.EncoderFile(encoder, database::kDeviceFileName), records_.device, loaded);
  if (loaded) {
    sheet_.RefreshActivePage();
  }
}

void MainWindowModel::LoadNodeFiles(database::NodeId node) {
  loaded_device_.reset();
  loaded_preset_.reset();
  const auto encoder = tree_.EncoderOf(node);
  if (!encoder) {
    return;
  }
  if (tree_.Node(node).kind == database::NodeKind::kPreset) {
    const int number = tree_.Node(node).preset_number;
    records_.preset.PresetNumber = number;
    bool loaded = false;
    loaded_preset_ = LoadRecordFile(database_.EncoderFile(*encoder, database::PresetFileName(number)),
                                    records_.preset, loaded);
    // The file name decides which preset this is, whatever the file holds.
    records_.preset.PresetNumber = number;
    // The first image was taken before the number was put back. If the file of preset 6 held the
    // number 3, the old image would differ from CurrentImage and the untouched preset would look
    // edited.
    loaded_preset_->shown_image = CurrentImage(false);
    if (loaded) {
      sheet_.RefreshActivePage();
    }
  }
  // Preset pages show levels in the encoder's unit and scale, so a preset
  // also brings its encoder's device.dat.
  LoadDeviceRecord(*encoder);
}

OutsideChange MainWindowModel::OnFilesChangedOutside() {
  const auto encoder = tree_.EncoderOf(selected_);
  if (!encoder) {
    return OutsideChange::kNone;
  }
  if (EncoderFolderGone(*encoder)) {
    return OutsideChange::kFolderGone;
  }
  bool changed = false;
  for (const auto* loaded : {&loaded_device_, &loaded_preset_}) {
    if (*loaded && database::ChangedSinceLoaded(**loaded, database::ReadFileContent((*loaded)->path))) {
      changed = true;
    }
  }
  if (!changed) {
    return OutsideChange::kNone;
  }
  const bool is_encoder = tree_.Node(selected_).kind == database::NodeKind::kEncoder;
  // The record this node saves. On a preset, device.dat is loaded for the pages but not written
  // from there, so it is not searched for edits.
  const auto& own = is_encoder ? loaded_device_ : loaded_preset_;
  // Nothing to show anew: the values on the pages are all that is left of
  // the file, so they stay, and whoever leaves the node decides whether
  // they make it again.
  if (own && own->on_disk && !database::ReadFileContent(own->path)) {
    return OutsideChange::kFileGone;
  }
  // Values the page has not stored yet count as the window's own, too.
  const bool stored = sheet_.StoreActivePage();
  // A page that refuses its input counts as edited, because its values cannot be compared.
  if (!stored || (own && own->shown_image != CurrentImage(is_encoder))) {
    return OutsideChange::kKeptValues;
  }
  LoadNodeFiles(selected_);
  sheet_.RefreshActivePage();
  return OutsideChange::kReloaded;
}

database::NodeId MainWindowModel::RebuildTree(const std::optional<database::NodePath>& shown) {
  tree_.Build();
  const database::NodeId node = shown ? database::FindNode(tree_, *shown) : database::kNoNode;
  selected_ = node;
  // Marks the node as loaded although nothing was read: an OnSelectionChanged for it then skips
  // LoadNodeFiles and leaves the unsaved values in the records.
  node_loaded_last_ = node;
  const std::optional<database::EncoderRef> encoder = tree_.EncoderOf(node);
  if (!encoder) {
    loaded_device_.reset();
    loaded_preset_.reset();
    return node;
  }
  // A renamed folder keeps its files' names: the window's edits are saved,
  // and changes are looked for, in the new folder.
  for (auto* loaded : {&loaded_device_, &loaded_preset_}) {
    if (*loaded) {
      (*loaded)->path =
          database_.EncoderFile(*encoder, (*loaded)->path.filename().string()).value_or((*loaded)->path);
    }
  }
  return node;
}

bool MainWindowModel::OnSelectionChanging() {
  records_.status.ForgetInputReadings();
  return SaveNodeFiles(selected_);
}

void MainWindowModel::OnSelectionChanged(database::NodeId node) {
  selected_ = tree_.IsNode(node) ? node : database::kNoNode;
  if (selected_ != node_loaded_last_) {
    buttons_.EnableDataButtons(tree_.EncoderOf(selected_).has_value());
    LoadNodeFiles(selected_);
    node_loaded_last_ = selected_;
  }
  const int kind = KindOf(selected_);
  // Moving from one preset to another keeps the page set; LoadNodeFiles has already refreshed the
  // active page if a file was found.
  if (kind != kind_shown_last_) {
    switch (kind) {
      case database::kPresetImage:
        sheet_.ShowPresetPages();
        break;
      case database::kEncoderImage:
        sheet_.ShowEncoderPages(database_.ServiceMarkerPresent());
        break;
      default:
        sheet_.ShowLocationPage();
        break;
    }
    kind_shown_last_ = kind;
  }
}

void MainWindowModel::ReloadNode() {
  LoadNodeFiles(selected_);
  sheet_.RefreshActivePage();
}

bool MainWindowModel::SaveNode() {
  const bool saved = SaveNodeFiles(selected_);
  sheet_.RefreshActivePage();
  return saved;
}

int MainWindowModel::SendNode(device::EncoderOperations& operations) {
  // The first refusal ends the chain, so the user is not asked to confirm a record that was not
  // saved or not accepted.
  if (!SaveNode() || !sheet_.ValidateActivePage() || !sheet_.ConfirmSend()) {
    return -1;
  }
  link::ConnectionSettings connection;
  if (tree_.ConnectionOfNode(selected_, connection) < 0) {
    return -1;
  }
  switch (tree_.Node(selected_).kind) {
    case database::NodeKind::kEncoder:
      return operations.WriteDeviceSettings(connection);
    case database::NodeKind::kPreset:
      return operations.WritePreset(connection);
    case database::NodeKind::kLocation:
      break;
  }
  return -1;
}

int MainWindowModel::ReadNode(device::EncoderOperations& operations) {
  link::ConnectionSettings connection;
  if (tree_.ConnectionOfNode(selected_, connection) < 0) {
    return -1;
  }
  int result = -1;
  switch (tree_.Node(selected_).kind) {
    case database::NodeKind::kEncoder:
      result = operations.ReadDeviceSettings(connection);
      break;
    case database::NodeKind::kPreset:
      result = operations.ReadPreset(connection);
      break;
    case database::NodeKind::kLocation:
      return -1;
  }
  if (result == 0) {
    sheet_.RefreshActivePage();
  }
  return result;
}

}  // namespace tarvo::shell
