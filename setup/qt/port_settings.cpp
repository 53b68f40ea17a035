#include "setup/qt/port_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "comlink/port_names.h"
#include "controls/qt/mask_edit.h"
#include "controls/qt/warning_box.h"

namespace tarvo::setup {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QComboBox* List(std::span<const std::string_view> entries, const char* name, const QString& accessible,
                QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setAccessibleName(accessible);
  for (const std::string_view entry : entries) {
    list->addItem(FromView(entry));
  }
  return list;
}

// The entry for a stored value: the first that begins with it, ignoring
// letter case; an empty value takes the empty entry, so an empty speed shows
// as what the link will use (speed 0) and not as "300".
std::optional<size_t> Match(std::span<const std::string_view> entries, const std::string& value) {
  if (value.empty()) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].empty()) {
        return i;
      }
    }
  }
  return MatchEntry(entries, value);
}

// The port list names where each port leads, "COM3   (/dev/ttyUSB0)", and
// keeps the plain name as the entry's data: that is what is stored.
void ShowDestinations(QComboBox& ports) {
  for (int i = 0; i < ports.count(); ++i) {
    const QString name = ports.itemText(i);
    const QString where = QString::fromStdString(comlink::PortDestination(name.toStdString()));
    ports.setItemData(i, name);
    if (!where.isEmpty()) {
      ports.setItemText(i, QStringLiteral("%1   (%2)").arg(name, where));
    }
  }
}

// The stored text of a list: the entry's plain value where it shows more
// than that. A list left without a selection after a warning keeps the value
// that was stored.
std::string Chosen(const QComboBox& list, const std::string& loaded) {
  if (list.currentIndex() < 0) {
    return loaded;
  }
  const QVariant value = list.currentData();
  return (value.isValid() ? value.toString() : list.currentText()).toStdString();
}

}  // namespace

PortSettings::PortSettings(SettingsStore& store, QWidget* parent)
    : QDialog(parent),
      store_(store),
      port_(List(PortEntries(), "comPort", tr("Port"), this)),
      speed_(List(SpeedEntries(), "speed", tr("Speed"), this)),
      handshake_(List(HandshakeEntries(), "handshake", tr("Handshake"), this)),
      data_bits_(List(DataBitsEntries(), "dataBits", tr("Data Bits"), this)),
      stop_bits_(List(StopBitsEntries(), "stopBits", tr("Stop Bits"), this)),
      parity_(List(ParityEntries(), "parity", tr("Parity"), this)),
      host_name_(new QLineEdit(this)),
      ip_address_(new controls::CMaskEdit(this)),
      tcp_port_(new controls::CMaskEdit(this)),
      use_com_(new QRadioButton(tr("use &COM Port"), this)),
      use_tcp_(new QRadioButton(tr("use TCP/&IP"), this)) {
  setObjectName(QStringLiteral("PortSettings"));
  setWindowTitle(tr("COM Settings"));
  host_name_->setObjectName(QStringLiteral("hostName"));
  host_name_->setAccessibleName(tr("Hostname"));
  ip_address_->setObjectName(QStringLiteral("ipAddress"));
  ip_address_->setAccessibleName(tr("IP Address"));
  tcp_port_->setObjectName(QStringLiteral("tcpPort"));
  tcp_port_->setAccessibleName(tr("TCP Port"));
  use_com_->setObjectName(QStringLiteral("useCom"));
  use_com_->setAccessibleName(tr("use COM Port"));
  use_tcp_->setObjectName(QStringLiteral("useTcp"));
  use_tcp_->setAccessibleName(tr("use TCP/IP"));
  ShowDestinations(*port_);

  auto* com_frame = new QGroupBox(tr("COM Port"), this);
  auto* com_layout = new QFormLayout(com_frame);
  const auto add = [](QFormLayout* form, const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
  };
  add(com_layout, tr("&Port:"), port_);
  add(com_layout, tr("&Speed:"), speed_);
  add(com_layout, tr("&Handshake:"), handshake_);
  add(com_layout, tr("&Data Bits:"), data_bits_);
  add(com_layout, tr("S&top Bits:"), stop_bits_);
  add(com_layout, tr("P&arity:"), parity_);

  auto* network_frame = new QGroupBox(tr(" Network"), this);
  auto* network_layout = new QFormLayout(network_frame);
  add(network_layout, tr("Host&name:"), host_name_);
  add(network_layout, tr("IP Add&ress:"), ip_address_);
  add(network_layout, tr("TCP P&ort:"), tcp_port_);
  network_layout->addRow(use_com_);
  network_layout->addRow(use_tcp_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(tr("OK"));
  ok->setObjectName(QStringLiteral("ok"));
  ok->setAccessibleName(tr("OK"));
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  cancel->setText(tr("Abbrechen"));
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAccessibleName(tr("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &PortSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PortSettings::reject);

  auto* frames = new QHBoxLayout;
  frames->addWidget(com_frame);
  frames->addWidget(network_frame);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(frames);
  layout->addWidget(buttons);

  Load();
}

void PortSettings::Load() {
  loaded_ = ReadSetupSettings(store_);
  const std::pair<QComboBox*, const std::string*> lists[] = {
      {port_, &loaded_.com_port}, {speed_, &loaded_.speed},         {data_bits_, &loaded_.data_bits},
      {parity_, &loaded_.parity}, {stop_bits_, &loaded_.stop_bits}, {handshake_, &loaded_.handshake},
  };
  // In the order the values are read: port, speed, data bits, parity, stop
  // bits, handshake.
  const std::span<const std::string_view> entries[] = {PortEntries(),     SpeedEntries(),
                                                       DataBitsEntries(), ParityEntries(),
                                                       StopBitsEntries(), HandshakeEntries()};
  size_t i = 0;
  for (const auto& [list, value] : lists) {
    const auto match = Match(entries[i++], *value);
    list->setCurrentIndex(match ? static_cast<int>(*match) : -1);
    if (!match) {
      wrong_values_.push_back(*value);
    }
  }
  host_name_->setText(QString::fromStdString(loaded_.host_name));
  tcp_port_->setText(QString::number(loaded_.tcp_port));
  ip_address_->setText(QString::fromStdString(loaded_.ip_address));

  // Serial only: the network settings are kept but cannot be chosen.
  for (QWidget* field : std::initializer_list<QWidget*>{tcp_port_, host_name_, ip_address_, use_tcp_}) {
    field->setEnabled(false);
  }
  use_com_->setChecked(true);
  use_tcp_->setChecked(false);
  ip_address_->setMaxLength(15);
  tcp_port_->setMaxLength(5);
  ip_address_->SetAllowedCharacters(QStringLiteral("0123456789."));
  tcp_port_->SetAllowedCharacters(QStringLiteral("0123456789"));
}

void PortSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!wrong_values_.empty()) {
    // After the dialog is up, so the boxes stand over it.
    QTimer::singleShot(0, this, &PortSettings::ShowWarnings);
  }
}

void PortSettings::ShowWarnings() {
  const std::vector<std::string> values = std::move(wrong_values_);
  wrong_values_.clear();
  for (const std::string& value : values) {
    controls::ShowWarningBox(this, QString::fromStdString(WrongValueText(value)));
  }
}

void PortSettings::accept() {
  SetupSettings settings = loaded_;
  settings.com_port = Chosen(*port_, loaded_.com_port);
  settings.speed = Chosen(*speed_, loaded_.speed);
  settings.data_bits = Chosen(*data_bits_, loaded_.data_bits);
  settings.parity = Chosen(*parity_, loaded_.parity);
  settings.stop_bits = Chosen(*stop_bits_, loaded_.stop_bits);
  settings.handshake = Chosen(*handshake_, loaded_.handshake);
  settings.host_name = host_name_->text().toStdString();
  settings.tcp_port = LeadingNumber(tcp_port_->text().toStdString());
  settings.ip_address = ip_address_->text().toStdString();
  settings.use_com = use_com_->isChecked() ? 1 : 0;
  if (WriteSetupSettings(settings, store_) != 0) {
    controls::ShowWarningBox(this, tr("Die Einstellungen können nicht gespeichert werden!"));
    return;
  }
  QDialog::accept();
}

}  // namespace tarvo::setup
