#pragma once

// "Encoder Eigenschaften": the connection of one encoder (serial port and
// speed, or IP address and TCP port, and whether acknowledgements are read),
// with a ping of the address that runs off the user-interface thread.

#include <QDialog>

#include "config/database/location_tree.h"
#include "config/link/connection_settings.h"
#include "protocol/background_work.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::shell {

class EncoderPropDlg : public QDialog {
  Q_OBJECT

 public:
  explicit EncoderPropDlg(QWidget* parent = nullptr);

  void SetValues(const link::ConnectionSettings& values);
  // Valid after OK.
  const link::ConnectionSettings& Values() const { return values_; }

  void accept() override;

 private:
  void Ping();
  void ShowPingResult(const QString& text);

  link::ConnectionSettings values_;
  QLineEdit* address_;
  controls::CMaskEdit* tcp_port_;
  QPushButton* ping_;
  QLabel* ping_result_;
  QComboBox* port_;
  QComboBox* speed_;
  QCheckBox* read_ack_;
  // The ping: closing the dialog stops it and waits for it, which takes a
  // few tens of milliseconds, not the ping's timeout.
  BackgroundWork ping_work_;  // last: its run ends before the members it uses go
};

// The tree's properties command runs the dialog through this.
class EncoderPropRunner : public database::EncoderPropertiesDialog {
 public:
  explicit EncoderPropRunner(QWidget* parent) : parent_(parent) {}
  bool Run(link::ConnectionSettings& values) override;

 private:
  QWidget* parent_;
};

}  // namespace tarvo::shell
