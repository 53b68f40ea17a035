#pragma once

// "COM Settings": the serial port, speed and line parameters every link of
// the program opens with, kept in the settings store. The network fields are
// shown and stored but disabled: the program talks over a serial port only.
// The port list shows where each port leads on this machine beside its name;
// the name alone is stored.

#include <QDialog>
#include <string>
#include <vector>

#include "setup/settings.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QShowEvent;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::setup {

class PortSettings : public QDialog {
  Q_OBJECT

 public:
  // Loads the values at once; a value that matches no entry of its list is
  // warned about when the dialog is shown.
  explicit PortSettings(SettingsStore& store, QWidget* parent = nullptr);

  // "OK": stores every value and closes; a warning box and the dialog stays
  // open when the store cannot be written.
  void accept() override;

  QComboBox& PortList() { return *port_; }
  QComboBox& SpeedList() { return *speed_; }
  QComboBox& HandshakeList() { return *handshake_; }
  QComboBox& DataBitsList() { return *data_bits_; }
  QComboBox& StopBitsList() { return *stop_bits_; }
  QComboBox& ParityList() { return *parity_; }
  QLineEdit& HostNameField() { return *host_name_; }
  controls::CMaskEdit& IpAddressField() { return *ip_address_; }
  controls::CMaskEdit& TcpPortField() { return *tcp_port_; }
  QRadioButton& UseComButton() { return *use_com_; }
  QRadioButton& UseTcpButton() { return *use_tcp_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Load();
  void ShowWarnings();

  SettingsStore& store_;
  SetupSettings loaded_;
  std::vector<std::string> wrong_values_;  // warned about when shown
  QComboBox* port_;
  QComboBox* speed_;
  QComboBox* handshake_;
  QComboBox* data_bits_;
  QComboBox* stop_bits_;
  QComboBox* parity_;
  QLineEdit* host_name_;
  controls::CMaskEdit* ip_address_;
  controls::CMaskEdit* tcp_port_;
  QRadioButton* use_com_;
  QRadioButton* use_tcp_;
};

}  // namespace tarvo::setup
