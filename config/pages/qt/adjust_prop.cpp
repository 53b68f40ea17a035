#include "config/pages/qt/adjust_prop.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/database/location_database.h"
#include "config/device/field_table.h"
#include "config/device/real_value.h"
#include "config/pages/page_rules.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {
namespace {

constexpr int kSensitivityLength = 5;

QString StatusText(const char* source) {
  return QCoreApplication::translate("AdjustProp", source);
}

QLabel* CentredLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName(name);
  label->setAccessibleName(name);
  return label;
}

}  // namespace

AdjustProp::AdjustProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Einstellungen"), records, host, parent),
      preset_(new QComboBox(this)),
      khz_(new QRadioButton(tr("kHz"), this)),
      dbu_(new QRadioButton(tr("dBu"), this)),
      english_(new QRadioButton(tr("Englisch"), this)),
      german_(new QRadioButton(tr("Deutsch"), this)),
      sensitivity_(new controls::CMaskEdit(this)),
      digital_channels_(CentredLabel(QStringLiteral("? / ?"), tr("Digitale Kanäle"), this)),
      analog_channels_(CentredLabel(QStringLiteral("? / ?"), tr("Analoge Kanäle"), this)),
      input_in_use_(CentredLabel(StatusText("Nicht ausgelesen..."), tr("Verwendeter Eingang"), this)),
      aes_frame_(CentredLabel(QString(), tr("AES/EBU Frame"), this)) {
  setObjectName(QStringLiteral("AdjustProp"));
  for (int preset = 1; preset <= database::kPresetCount; ++preset) {
    preset_->addItem(QString::number(preset));
  }
  preset_->setObjectName(QStringLiteral("activePreset"));
  khz_->setObjectName(QStringLiteral("unitKhz"));
  dbu_->setObjectName(QStringLiteral("unitDbu"));
  english_->setObjectName(QStringLiteral("languageEnglish"));
  german_->setObjectName(QStringLiteral("languageGerman"));
  sensitivity_->setObjectName(QStringLiteral("sensitivity"));
  sensitivity_->SetAllowedCharacters(QStringLiteral("-0123456789."));
  sensitivity_->setMaxLength(kSensitivityLength);
  sensitivity_->setAlignment(Qt::AlignRight);

  // Each pair is its own group, so the unit and the language are chosen apart.
  auto* unit_group = new QButtonGroup(this);
  unit_group->addButton(khz_);
  unit_group->addButton(dbu_);
  auto* language_group = new QButtonGroup(this);
  language_group->addButton(english_);
  language_group->addButton(german_);

  auto* preset_label = new QLabel(tr("Pre&set:"), this);
  preset_label->setBuddy(preset_);
  auto* unit_label = new QLabel(tr("Einheit:"), this);
  auto* language_label = new QLabel(tr("Sprache:"), this);
  const device::FieldRow* row = device::FindFieldRow("Sensitivity40k");
  auto* sensitivity_label = new QLabel(QCoreApplication::translate(row->context, row->label), this);
  sensitivity_label->setBuddy(sensitivity_);
  auto* range_label = new QLabel(QCoreApplication::translate(row->context, row->unit), this);
  khz_->setAccessibleDescription(unit_label->text());
  dbu_->setAccessibleDescription(unit_label->text());
  english_->setAccessibleDescription(language_label->text());
  german_->setAccessibleDescription(language_label->text());

  auto* form = new QGridLayout;
  form->addWidget(preset_label, 0, 0);
  form->addWidget(preset_, 0, 1);
  form->addWidget(unit_label, 1, 0);
  form->addWidget(khz_, 1, 1);
  form->addWidget(dbu_, 1, 2);
  form->addWidget(language_label, 2, 0);
  form->addWidget(english_, 2, 1);
  form->addWidget(german_, 2, 2);
  form->addWidget(sensitivity_label, 3, 0);
  form->addWidget(sensitivity_, 3, 1);
  form->addWidget(range_label, 3, 2, 1, 2);
  form->setColumnStretch(3, 1);

  auto* status = new QGroupBox(tr("Aktuell verwendeter Eingang"), this);
  auto* status_grid = new QGridLayout(status);
  status_grid->addWidget(CentredLabel(tr("Digital"), tr("Digital"), status), 0, 0);
  status_grid->addWidget(CentredLabel(tr("Analog"), tr("Analog"), status), 0, 1);
  status_grid->addWidget(CentredLabel(tr("Eingang"), tr("Eingang"), status), 0, 2);
  status_grid->addWidget(digital_channels_, 1, 0);
  status_grid->addWidget(analog_channels_, 1, 1);
  status_grid->addWidget(input_in_use_, 1, 2);
  status_grid->addWidget(aes_frame_, 2, 0, 1, 3);
  digital_channels_->setObjectName(QStringLiteral("digitalChannels"));
  analog_channels_->setObjectName(QStringLiteral("analogChannels"));
  input_in_use_->setObjectName(QStringLiteral("inputInUse"));
  aes_frame_->setObjectName(QStringLiteral("aesFrame"));

  auto* layout = new QVBoxLayout(Frame());
  layout->addLayout(form);
  layout->addSpacing(12);
  layout->addWidget(status);
  layout->addStretch(1);

  setTabOrder(preset_, khz_);
  setTabOrder(khz_, dbu_);
  setTabOrder(dbu_, english_);
  setTabOrder(english_, german_);
  setTabOrder(german_, sensitivity_);
}

void AdjustProp::Load() {
  const device::DeviceRecord& device = records_.device;
  const device::DeviceStatus& status = records_.status;
  preset_->setCurrentIndex(
      device.ActivePreset >= 0 && device.ActivePreset < preset_->count() ? device.ActivePreset : -1);
  (device.LevelUnit != 0 ? dbu_ : khz_)->setChecked(true);
  (device.Language != 0 ? german_ : english_)->setChecked(true);
  sensitivity_->setText(QString::fromStdString(device::FormatRealValue(device.Sensitivity40k)));
  input_in_use_->setText(StatusText(InputInUseText(status.InputInUse)));
  if (status.InputInUse == -1) {
    return;  // the other status labels keep what they show
  }
  digital_channels_->setText(StatusText(ChannelPairText(status.DigitalChannels)));
  analog_channels_->setText(StatusText(ChannelPairText(status.AnalogChannels)));
  aes_frame_->setText(StatusText(AesFrameText(status.AesFramePresent)));
}

bool AdjustProp::Validate() {
  if (IsStandardNumber(sensitivity_->text().toStdString())) {
    return true;
  }
  QMessageBox::warning(this, QCoreApplication::applicationName(), tr("Geben Sie bitte eine Zahl ein."));
  sensitivity_->setFocus();
  sensitivity_->selectAll();
  return false;
}

bool AdjustProp::Store() {
  if (!Validate()) {
    return false;
  }
  device::DeviceRecord& device = records_.device;
  device.ActivePreset = preset_->currentIndex();
  device.LevelUnit = khz_->isChecked() ? 0 : 1;
  device.Language = english_->isChecked() ? 0 : 1;
  // Stored as typed: the sensitivity is the one value that is not rounded.
  device.Sensitivity40k = device::ReadRealValue(sensitivity_->text().toStdString());
  return true;
}

bool AdjustProp::Leave() {
  if (!Store()) {
    return false;
  }
  // The tab is left even when device.dat could not be written: the main
  // window has said so, and the node keeps its selection until it can be.
  host_.SaveNode();
  return true;
}

}  // namespace tarvo::pages
