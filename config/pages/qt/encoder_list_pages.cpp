#include "config/pages/qt/encoder_list_pages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "config/pages/preset_fields.h"
#include "config/pages/qt/page_widgets.h"
#include "controls/qt/edit_value_dlg.h"
#include "controls/qt/list_ctrl.h"

namespace tarvo::pages {
namespace {

constexpr int kNumberColumnWidth = 20;
constexpr int kValueColumnWidth = 250;

}  // namespace

// ---------------------------------------------------------------------------
// Schnittstellen

COMProp::COMProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Schnittstellen"), records, host, parent) {
  setObjectName(QStringLiteral("COMProp"));
  const std::array<QString, 4> ports{tr("&Front:"), tr("DTE&1:"), tr("DTE&2:"), tr("DTE&3:")};
  const std::array<const char*, 4> names{"front", "dte1", "dte2", "dte3"};

  auto* layout = new QVBoxLayout(Frame());
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  layout->addStretch(1);
  grid->setColumnStretch(3, 1);
  grid->addWidget(new QLabel(tr("Antwort"), this), 0, 2);
  for (std::size_t port = 0; port < ports.size(); ++port) {
    const std::string name = names[port];
    speeds_[port] = widgets::DropDown((name + "Speed").c_str(), kPortSpeeds, this);
    responses_[port] = widgets::DropDown((name + "Response").c_str(), kPortResponses, this);
    auto* label = widgets::Buddy(ports[port], speeds_[port], this);
    const QString port_name = label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    responses_[port]->setAccessibleName(tr("Antwort %1").arg(port_name));
    const int row = static_cast<int>(port) + 1;
    grid->addWidget(label, row, 0);
    grid->addWidget(speeds_[port], row, 1);
    grid->addWidget(responses_[port], row, 2);
  }
  // Row by row, as the ports are listed.
  widgets::ChainTabOrder({speeds_[0], responses_[0], speeds_[1], responses_[1], speeds_[2], responses_[2],
                          speeds_[3], responses_[3]});
}

void COMProp::Load() {
  const device::DeviceRecord& device = records_.device;
  const std::array<int, 4> speeds{device.FrontSpeed, device.Dte1Speed, device.Dte2Speed, device.Dte3Speed};
  const std::array<int, 4> responses{device.FrontResponse, device.Dte1Response, device.Dte2Response,
                                     device.Dte3Response};
  for (std::size_t port = 0; port < speeds.size(); ++port) {
    widgets::Select(speeds_[port], speeds[port]);
    widgets::Select(responses_[port], responses[port]);
  }
}

bool COMProp::Store() {
  device::DeviceRecord& device = records_.device;
  const std::array<std::int32_t*, 4> speeds{&device.FrontSpeed, &device.Dte1Speed, &device.Dte2Speed,
                                            &device.Dte3Speed};
  const std::array<std::int32_t*, 4> responses{&device.FrontResponse, &device.Dte1Response,
                                               &device.Dte2Response, &device.Dte3Response};
  for (std::size_t port = 0; port < speeds.size(); ++port) {
    *speeds[port] = speeds_[port]->currentIndex();
    *responses[port] = responses_[port]->currentIndex();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Korrekturwerte (service mode; German only)

CorrectProp::CorrectProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(QStringLiteral("Korrekturwerte"), records, host, parent),
      list_(new controls::MyListCtrl(this)) {
  setObjectName(QStringLiteral("CorrectProp"));
  list_->setObjectName(QStringLiteral("correctionValues"));
  list_->setAccessibleName(QStringLiteral("Korrekturwerte"));
  // Twenty pixels held "20" in the font the page was drawn for; wider fonts
  // get the room they need so no row number is cut.
  const int number_width =
      std::max(kNumberColumnWidth, list_->fontMetrics().horizontalAdvance(QStringLiteral("20")) + 12);
  list_->InsertColumn(0, QStringLiteral("#"), Qt::AlignRight, number_width);
  list_->InsertColumn(1, QStringLiteral("Korrektur Wert"), Qt::AlignLeft, kValueColumnWidth);
  auto* layout = new QVBoxLayout(Frame());
  layout->addWidget(list_);
  connect(list_, &controls::MyListCtrl::DoubleClicked, this, &CorrectProp::EditSelectedValue);
  // Without a mouse, F2 (the usual key for editing a list entry) opens the
  // same dialog for the selected row; Enter stays the window's.
  auto* edit_key = new QShortcut(QKeySequence(Qt::Key_F2), list_);
  edit_key->setContext(Qt::WidgetShortcut);
  connect(edit_key, &QShortcut::activated, this, &CorrectProp::EditSelectedValue);
  list_->setAccessibleDescription(QStringLiteral("F2 bearbeitet den gewählten Wert"));
}

void CorrectProp::Load() {
  list_->DeleteAllItems();
  const device::CorrectionValueList& values = records_.device.CorrectionValues;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int row = list_->InsertItem(static_cast<int>(i), QString::number(i + 1));
    list_->SetItemText(row, 1, QString::fromStdString(FormatCorrectionValue(values[i])));
  }
}

bool CorrectProp::Store() {
  device::CorrectionValueList& values = records_.device.CorrectionValues;
  // A list that was never filled must not zero the record.
  const std::size_t rows = std::min(values.size(), static_cast<std::size_t>(list_->rowCount()));
  for (std::size_t i = 0; i < rows; ++i) {
    values[i] = ReadCorrectionValue(list_->GetItemText(static_cast<int>(i), 1).left(255).toStdString());
  }
  return true;
}

void CorrectProp::EditSelectedValue() {
  const int row = list_->FirstSelectedRow();
  if (row == -1) {
    return;
  }
  controls::CEditValueDlg dialog(this);
  dialog.SetTexts(QStringLiteral("Korrekturwert"), list_->GetItemText(row, 1));
  dialog.SetAllowedCharacters(QString::fromLatin1(kCorrectionCharacters));
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  list_->SetItemText(row, 1, QString::fromStdString(WithDecimalPoints(dialog.Value().toStdString())));
}

}  // namespace tarvo::pages
