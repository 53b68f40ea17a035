#include "setup/qt/data_com.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/qt/list_ctrl.h"
#include "setup/settings.h"

namespace tarvo::setup {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPixmap DrawLineImage(LineImage image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1.5, 1.5, 13, 13);
  if (image == LineImage::kUnderWay) {
    painter.setPen(QPen(QColor(96, 96, 96), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    return pixmap;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(image == LineImage::kAckOk ? QColor(0, 150, 0) : QColor(200, 0, 0));
  painter.drawRoundedRect(box, 2, 2);
  QPainterPath tick;
  tick.moveTo(4.5, 8.5);
  tick.lineTo(7, 11);
  tick.lineTo(11.5, 5);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
  return pixmap;
}

constexpr int kImageRole = Qt::UserRole;

}  // namespace

QIcon LineImageIcon(LineImage image) {
  return QIcon(DrawLineImage(image));
}

// Hands the worker's reports to the dialog on the UI thread without waiting
// for it: the dialog may itself be waiting for the worker to end.
class DataCom::QueuedObserver : public SendObserver {
 public:
  explicit QueuedObserver(DataCom& dialog) : dialog_(&dialog) {}

  void AddLine(std::string_view text, LineImage image) override {
    Post([line = FromView(text), image](DataCom& dialog) { dialog.AddLine(line, image); });
  }
  void AppendToLastLine(std::string_view text, std::optional<LineImage> image) override {
    Post([more = FromView(text), image](DataCom& dialog) { dialog.AppendToLastLine(more, image); });
  }
  void SetButtonsEnabled(bool enabled) override {
    Post([enabled](DataCom& dialog) { dialog.SetButtonsEnabled(enabled); });
  }

 private:
  template <typename F>
  void Post(F call) {
    DataCom* const dialog = dialog_;
    QMetaObject::invokeMethod(
        dialog, [dialog, call = std::move(call)] { call(*dialog); }, Qt::QueuedConnection);
  }

  DataCom* dialog_;
};

DataCom::DataCom(const AssignmentTable& table, SettingsStore& store, LinkTiming timing, FrameLog* port_log,
                 QWidget* parent)
    : QDialog(parent),
      table_(table),
      store_(store),
      timing_(timing),
      led_box_(new QCheckBox(tr("&LEDs"), this)),
      relay_box_(new QCheckBox(tr("&Relais"), this)),
      input_box_(new QCheckBox(tr("&Inputs"), this)),
      ack_box_(new QCheckBox(tr("&ACK Frame lesen"), this)),
      list_(new controls::MyListCtrl(this)),
      send_button_(new QPushButton(tr("&Senden"), this)),
      close_button_(new QPushButton(tr("Sc&hliessen"), this)),
      observer_(std::make_unique<QueuedObserver>(*this)),
      worker_(std::make_unique<SendWorker>(*observer_, port_log)) {
  setObjectName(QStringLiteral("DataCom"));
  setWindowTitle(tr("Daten Senden"));
  led_box_->setObjectName(QStringLiteral("sendLeds"));
  led_box_->setAccessibleName(tr("LEDs senden"));
  relay_box_->setObjectName(QStringLiteral("sendRelays"));
  relay_box_->setAccessibleName(tr("Relais senden"));
  input_box_->setObjectName(QStringLiteral("sendInputs"));
  input_box_->setAccessibleName(tr("Inputs senden"));
  ack_box_->setObjectName(QStringLiteral("readAck"));
  ack_box_->setAccessibleName(tr("ACK Frame lesen"));
  send_button_->setObjectName(QStringLiteral("send"));
  send_button_->setAccessibleName(tr("Senden"));
  close_button_->setObjectName(QStringLiteral("close"));
  close_button_->setAccessibleName(tr("Schliessen"));
  send_button_->setDefault(true);
  close_button_->setAutoDefault(false);

  list_->setObjectName(QStringLiteral("sendLines"));
  list_->setAccessibleName(tr("Gesendete Daten"));
  // One column without a title, full-row selection and grid lines; no
  // editing.
  list_->InsertColumn(0, QString(), Qt::AlignLeft, 190);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->horizontalHeader()->hide();
  list_->verticalHeader()->hide();
  list_->setShowGrid(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setIconSize(QSize(16, 16));
  // Room for the widest line and for the ten relays of one run.
  list_->verticalHeader()->setDefaultSectionSize(std::max(list_->fontMetrics().height(), 16) + 6);
  list_->setMinimumSize(
      list_->fontMetrics().horizontalAdvance(QStringLiteral("Sende Relais #10...OK ---  ACK = -2")) + 56,
      list_->verticalHeader()->defaultSectionSize() * 10 + 2 * list_->frameWidth());

  auto* groups = new QGroupBox(tr("Daten"), this);
  groups->setObjectName(QStringLiteral("groups"));
  auto* groups_layout = new QVBoxLayout(groups);
  groups_layout->addWidget(led_box_);
  groups_layout->addWidget(relay_box_);
  groups_layout->addWidget(input_box_);

  auto* left = new QVBoxLayout;
  left->addWidget(groups);
  left->addWidget(ack_box_);
  left->addStretch(1);
  left->addWidget(send_button_);
  left->addWidget(close_button_);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(list_, 1);

  // The list stands right of the buttons, so the keyboard reaches it last.
  setTabOrder(ack_box_, send_button_);
  setTabOrder(send_button_, close_button_);
  setTabOrder(close_button_, list_);

  connect(send_button_, &QPushButton::clicked, this, &DataCom::StartSending);
  connect(close_button_, &QPushButton::clicked, this, &DataCom::reject);
}

DataCom::~DataCom() {
  // The run must not outlive the list it reports to; cancelled, it ends at
  // its next wait. Its queued reports die with the dialog.
  worker_->Cancel();
  worker_->Join();
}

QCheckBox& DataCom::GroupBox(int group) {
  switch (group) {
    case GROUP_RELAIS:
      return *relay_box_;
    case GROUP_INPUT:
      return *input_box_;
    default:
      return *led_box_;
  }
}

void DataCom::StartSending() {
  SendJob job;
  job.groups = (led_box_->isChecked() ? kSendLeds : 0u) | (relay_box_->isChecked() ? kSendRelays : 0u) |
               (input_box_->isChecked() ? kSendInputs : 0u);
  if (job.groups == 0 || Sending()) {
    return;
  }
  job.table = table_;
  job.read_ack = ack_box_->isChecked();
  job.settings = ReadLinkSettings(store_);
  job.timing = timing_;
  // A previous run has ended (its buttons came back on), so this only
  // collects the thread.
  worker_->Join();
  SetButtonsEnabled(false);
  list_->DeleteAllItems();
  if (worker_->Start(std::move(job)) != 0) {
    SetButtonsEnabled(true);
  }
}

// The buttons are off from the start of a run until its last report has
// arrived; the worker's thread ends right after that report.
bool DataCom::Sending() const {
  return !send_button_->isEnabled();
}

std::vector<DataCom::Line> DataCom::Lines() const {
  std::vector<Line> lines;
  for (int row = 0; row < list_->rowCount(); ++row) {
    const QTableWidgetItem* item = list_->item(row, 0);
    lines.push_back(Line{item->text(), static_cast<LineImage>(item->data(kImageRole).toInt())});
  }
  return lines;
}

void DataCom::AddLine(const QString& text, LineImage image) {
  const int row = list_->InsertItem(list_->rowCount(), text);
  QTableWidgetItem* item = list_->item(row, 0);
  item->setIcon(LineImageIcon(image));
  item->setData(kImageRole, static_cast<int>(image));
  list_->setCurrentItem(item);
  list_->scrollToItem(item);
}

void DataCom::AppendToLastLine(const QString& text, std::optional<LineImage> image) {
  const int count = list_->rowCount();
  if (count == 0) {
    return;
  }
  QTableWidgetItem* item = list_->item(count - 1, 0);
  item->setText(item->text() + text);
  if (image) {
    item->setIcon(LineImageIcon(*image));
    item->setData(kImageRole, static_cast<int>(*image));
  }
  list_->setCurrentItem(item);
  list_->scrollToItem(item);
}

void DataCom::SetButtonsEnabled(bool enabled) {
  send_button_->setEnabled(enabled);
  close_button_->setEnabled(enabled);
  if (enabled && close_requested_) {
    close_requested_ = false;
    worker_->Join();
    QDialog::reject();
  }
}

bool DataCom::StopBeforeClosing() {
  if (!Sending()) {
    return false;
  }
  close_requested_ = true;
  worker_->Cancel();
  return true;
}

void DataCom::reject() {
  if (!StopBeforeClosing()) {
    QDialog::reject();
  }
}

void DataCom::closeEvent(QCloseEvent* event) {
  if (StopBeforeClosing()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace tarvo::setup
