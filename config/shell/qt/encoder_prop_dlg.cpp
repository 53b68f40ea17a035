#include "config/shell/qt/encoder_prop_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cerrno>
#include <memory>

#include "comlink/port_names.h"
#include "config/shell/connection_form.h"
#include "controls/ping.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::shell {
namespace {

// Enough for the highest port, 65535.
constexpr int kTcpPortLength = 5;
// SpeedIndex is a position in this list, 3 being "9600", so reordering the entries would change
// the meaning of settings already stored.
const char* const kSpeeds[] = {"1200", "2400", "4800", "9600", "19200", "38400"};

}  // namespace

EncoderPropDlg::EncoderPropDlg(QWidget* parent)
    : QDialog(parent),
      address_(new QLineEdit(this)),
      tcp_port_(new controls::CMaskEdit(this)),
      ping_(new QPushButton(tr("&Ping"), this)),
      ping_result_(new QLabel(tr("Nicht getestet"), this)),
      port_(new QComboBox(this)),
      speed_(new QComboBox(this)),
      read_ack_(new QCheckBox(tr("ACK &lesen:"), this)) {
  setObjectName(QStringLiteral("EncoderPropDlg"));
  setWindowTitle(tr("Encoder Eigenschaften"));
  address_->setObjectName(QStringLiteral("ipAddress"));
  tcp_port_->setObjectName(QStringLiteral("tcpPort"));
  ping_->setObjectName(QStringLiteral("ping"));
  ping_result_->setObjectName(QStringLiteral("pingResult"));
  port_->setObjectName(QStringLiteral("port"));
  speed_->setObjectName(QStringLiteral("speed"));
  read_ack_->setObjectName(QStringLiteral("readAck"));
  read_ack_->setLayoutDirection(Qt::RightToLeft);  // text on the left, as the form's other labels

  // Four decimal parts of at most three digits; a part above 255 turns the
  // field red and OK refuses it.
  static const QRegularExpression kAddress(QStringLiteral(R"(^(\d{0,3})(\.\d{0,3}){0,3}$)"));
  // The pattern also matches unfinished input such as "192.168.", so that typing is not blocked;
  // AddressOfField decides whether the address is usable.
  address_->setValidator(new QRegularExpressionValidator(kAddress, address_));
  // Four parts of three digits and three dots: 4 * 3 + 3 = 15.
  address_->setMaxLength(15);
  tcp_port_->SetAllowedCharacters(QStringLiteral("0123456789"));
  tcp_port_->setMaxLength(kTcpPortLength);
  for (const std::string& entry : PortListEntries()) {
    const QString name = QString::fromStdString(entry);
    const QString where = QString::fromStdString(comlink::PortDestination(entry));
    // The plain port name travels as item data, because accept must store the name without the
    // destination shown behind it.
    port_->addItem(where.isEmpty() ? name : QStringLiteral("%1   (%2)").arg(name, where), name);
  }
  for (const char* speed : kSpeeds) {
    speed_->addItem(QString::fromLatin1(speed));
  }

  auto* tcp = new QGroupBox(tr("TCP / IP"), this);
  auto* tcp_grid = new QGridLayout(tcp);
  auto* address_label = new QLabel(tr("IP &Nummer:"), tcp);
  address_label->setBuddy(address_);
  auto* port_number_label = new QLabel(tr("&TCP-Port:"), tcp);
  port_number_label->setBuddy(tcp_port_);
  tcp_grid->addWidget(address_label, 0, 0);
  // Adding a widget to the grid also makes it a child of the group box, although it was created as
  // a child of the dialog.
  tcp_grid->addWidget(address_, 0, 1);
  tcp_grid->addWidget(port_number_label, 1, 0);
  tcp_grid->addWidget(tcp_port_, 1, 1);
  tcp_grid->addWidget(ping_, 2, 0);
  tcp_grid->addWidget(ping_result_, 2, 1);
  ping_result_->setAccessibleName(tr("Ping Ergebnis"));

  auto* link = new QGroupBox(tr("Verbinden über"), this);
  auto* link_grid = new QGridLayout(link);
  auto* port_label = new QLabel(tr("P&ort:"), link);
  port_label->setBuddy(port_);
  auto* speed_label = new QLabel(tr("&Speed:"), link);
  speed_label->setBuddy(speed_);
  link_grid->addWidget(port_label, 0, 0);
  link_grid->addWidget(port_, 0, 1);
  link_grid->addWidget(speed_label, 1, 0);
  link_grid->addWidget(speed_, 1, 1);
  link_grid->addWidget(read_ack_, 2, 0, 1, 2, Qt::AlignLeft);
  link_grid->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
  // accept is the override below, so OK closes the dialog only if the checks pass; Cancel goes
  // straight to QDialog's reject and leaves values_ alone.
  connect(buttons, &QDialogButtonBox::accepted, this, &EncoderPropDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &EncoderPropDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tcp);
  layout->addWidget(link);
  layout->addWidget(buttons);

  connect(ping_, &QPushButton::clicked, this, &EncoderPropDlg::Ping);
  // The range is set on every change of the text, so a value the dialog
  // filled in is checked too.
  connect(tcp_port_, &QLineEdit::textChanged, this, [this] { tcp_port_->SetIntegerRange(0, 65535); });
  // Uses the same test as accept and Ping, so the colour agrees with what they will take.
  connect(address_, &QLineEdit::textChanged, this, [this](const QString& text) {
    controls::PaintRangeColours(*address_, true, AddressOfField(text.toStdString()).has_value());
  });
}

// Copies the whole structure first, so whatever accept does not overwrite comes back to the caller
// unchanged.
void EncoderPropDlg::SetValues(const link::ConnectionSettings& values) {
  values_ = values;
  port_->setCurrentIndex(PortEntryIndex(PortListEntries(), values.PortName));
  // An index outside the list, such as 6 with six speeds, selects nothing instead of a wrong
  // speed.
  speed_->setCurrentIndex(values.SpeedIndex >= 0 && values.SpeedIndex < speed_->count() ? values.SpeedIndex
                                                                                        : -1);
  read_ack_->setChecked(values.ReadAck != 0);
  address_->setText(QString::fromStdString(AddressFieldText(values.IpAddress)));
  tcp_port_->setText(QString::fromStdString(values.TcpPort));
}

// Both texts are checked before values_ is touched, so a refused OK leaves no half-changed
// settings. Returning without QDialog::accept keeps the dialog open for correction.
void EncoderPropDlg::accept() {
  const std::string port_text = tcp_port_->text().toStdString();
  if (!IsValidTcpPort(port_text)) {
    QMessageBox::warning(this, windowTitle(), tr("Ungültiger TCP-Port (0-65535) !"));
    return;
  }
  const std::optional<std::string> address = AddressOfField(address_->text().toStdString());
  if (!address) {
    QMessageBox::warning(this, windowTitle(), tr("Ungültige IP-Adresse."));
    address_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Stores the form AddressOfField returned, not the raw text of the field.
  values_.IpAddress = *address;
  values_.TcpPort = port_text;
  // With no entry selected, the port name passed to SetValues is kept.
  if (port_->currentIndex() >= 0) {
    values_.PortName = port_->currentData().toString().toStdString();
  }
  values_.SpeedIndex = speed_->currentIndex();
  // Any nonzero ReadAck shows as checked and is stored as 1.
  values_.ReadAck = read_ack_->isChecked() ? 1 : 0;
  QDialog::accept();
}

void EncoderPropDlg::Ping() {
  const std::optional<std::string> address = AddressOfField(address_->text().toStdString());
  if (!address) {
    ping_result_->setText(tr("Ungültige IP-Adresse."));
    return;
  }
  // Written by the run, read by its end handler on the same thread. The
  // result goes out from there, after the run counts as over, so a click on
  // the button it enables again always starts the next ping.
  auto shown = std::make_shared<QString>();
  const auto ping = [shown, host = *address](const std::stop_token& stop) {
    controls::PingReply reply;
    const bool answered = controls::Ping(host, reply, controls::kPingTimeToLive, controls::kPingTimeoutMs,
                                         controls::kPingDataSize, controls::ResolveWithSystem, stop);
    const int error = errno;
    if (stop.stop_requested()) {
      return 1;  // the dialog is going away: nobody to tell
    }
    *shown = EncoderPropDlg::tr("Keine Antwort.");
    if (answered) {
      *shown = EncoderPropDlg::tr("Antwort in %1ms").arg(reply.RoundTripMs);
    } else if (controls::PingNotPermitted(error)) {
      // Told apart from silence: no request left this machine, so the
      // encoder's state is unknown.
      *shown = EncoderPropDlg::tr("Ping nicht möglich: %1")
                   .arg(EncoderPropDlg::tr(
                       "keine Berechtigung für ICMP (net.ipv4.ping_group_range oder CAP_NET_RAW)"));
    }
    return answered ? 0 : 1;
  };
  // Queued to the dialog, which outlives the run: its destructor waits for
  // it, and an event still queued then goes with the dialog.
  const auto tell = [this, shown] {
    if (!shown->isEmpty()) {
      QMetaObject::invokeMethod(
          this, [this, text = *shown] { ShowPingResult(text); }, Qt::QueuedConnection);
    }
  };
  // The button is off while a ping runs, so a start is not refused.
  if (!ping_work_.Start(ping, tell)) {
    return;
  }
  ping_->setEnabled(false);
  ping_result_->setText(tr("Ping läuft..."));
}

void EncoderPropDlg::ShowPingResult(const QString& text) {
  ping_result_->setText(text);
  ping_->setEnabled(true);
}

bool EncoderPropRunner::Run(link::ConnectionSettings& values) {
  // Lives on the stack, so it is gone when Run returns, even with a ping still waiting for its
  // answer.
  EncoderPropDlg dialog(parent_);
  dialog.SetValues(values);
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  values = dialog.Values();
  return true;
}

}  // namespace tarvo::shell
