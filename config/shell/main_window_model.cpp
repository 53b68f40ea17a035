#include "config/shell/main_window_model.h"

#include <cerrno>

namespace tarvo::shell {

MainWindowModel::MainWindowModel(const database::LocationDatabase& database, database::LocationTree& tree,
                                 device::ParameterRecords& records, pages::PropertySheet& sheet,
                                 DataButtons& buttons)
    : database_(database), tree_(tree), records_(records), sheet_(sheet), buttons_(buttons) {}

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

bool MainWindowModel::SaveNodeFiles(database::NodeId node) {
  last_save_failure_ = SaveFailure::kNone;
  last_save_errno_ = 0;
  const auto encoder = tree_.EncoderOf(node);
  if (!encoder) {
    return true;
  }
  const bool is_encoder = tree_.Node(node).kind == database::NodeKind::kEncoder;
  if (!sheet_.StoreActivePage() && is_encoder) {
    // A page that refuses its input keeps the old device.dat.
    last_save_failure_ = SaveFailure::kPageRefused;
    return false;
  }
  errno = 0;
  const bool saved =
      is_encoder ? database_.SaveDeviceRecord(*encoder, records_.device)
                 : database_.SavePresetRecord(*encoder, tree_.Node(node).preset_number, records_.preset);
  if (!saved) {
    last_save_errno_ = errno;
    last_save_failure_ = is_encoder ? SaveFailure::kDeviceFile : SaveFailure::kPresetFile;
  }
  return saved;
}

void MainWindowModel::LoadDeviceRecord(const database::EncoderRef& encoder) {
  if (database_.LoadDeviceRecord(encoder, records_.device)) {
    sheet_.RefreshActivePage();
  }
}

void MainWindowModel::LoadNodeFiles(database::NodeId node) {
  const auto encoder = tree_.EncoderOf(node);
  if (!encoder) {
    return;
  }
  if (tree_.Node(node).kind == database::NodeKind::kPreset) {
    if (database_.LoadPresetRecord(*encoder, tree_.Node(node).preset_number, records_.preset)) {
      sheet_.RefreshActivePage();
    }
  }
  // Preset pages show levels in the encoder's unit and scale, so a preset
  // also brings its encoder's device.dat.
  LoadDeviceRecord(*encoder);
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
