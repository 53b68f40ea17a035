/*
 * Edits the monitoring settings of the preset: a signalling switch, and for each of two inputs an
 * off time, an on time and a threshold. Load writes the record values into the controls and Store
 * reads them back into the same fields. Times pass as whole numbers and the digital threshold as a
 * number with one decimal; the analog threshold is converted with the help of the device record in
 * both directions.
 */
#include "config/pages/qt/mod_chk.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::FieldLabel;
using widgets::FieldUnit;
using widgets::NumberField;
using widgets::Show;
using widgets::Text;
using widgets::UnitText;

ModChk::ModChk(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Mod Überw."), records, host, parent),
      signalling_(new QCheckBox(tr("&Signalisierung aktivieren"), this)),
      digital_off_(NumberField("digitalOffTime", kSeconds, this)),
      digital_on_(NumberField("digitalOnTime", kSeconds, this)),
      digital_threshold_(NumberField("digitalThreshold", kSignedFive, this)),
      analog_off_(NumberField("analogOffTime", kSeconds, this)),
      analog_on_(NumberField("analogOnTime", kSeconds, this)),
      analog_threshold_(NumberField("analogThreshold", kSignedFive, this)) {
  setObjectName(QStringLiteral("ModChk"));
  signalling_->setObjectName(QStringLiteral("signalling"));
  // The box stands right of its text.
  signalling_->setLayoutDirection(Qt::RightToLeft);

  auto* parameters = new QGroupBox(tr("Parameter"), this);
  auto* layout = new QVBoxLayout(Frame());
  layout->addWidget(parameters);
  layout->addStretch(1);
  auto* grid = new QGridLayout(parameters);
  grid->setColumnStretch(4, 1);

  const QString seconds = FieldUnit("DigitalOffTime");
  // Adds one input's block of rows: its name in column 0 of the first row, then label, field and
  // unit for each field. `row` is a copy that counts up, so a start at 2 with three fields fills
  // rows 2 to 4 and leaves row 5 as the gap. `units` is walked in step with `fields` without a
  // check of its own, so it must hold at least as many entries.
  const auto add_input = [&](int row, const QString& name,
                             std::initializer_list<std::pair<QString, QWidget*>> fields,
                             std::initializer_list<QString> units) {
    auto* name_label = new QLabel(name, parameters);
    grid->addWidget(name_label, row, 0);
    auto unit = units.begin();
    for (const auto& [text, field] : fields) {
      auto* label = Buddy(text, field, parameters);
      grid->addWidget(label, row, 1);
      grid->addWidget(field, row, 2);
      grid->addWidget(UnitText(*unit++, parameters), row, 3);
      field->setAccessibleDescription(name_label->text());
      ++row;
    }
  };
  // Qt mirrors a plain AlignLeft for a widget whose layout direction is right to left, as it is
  // for this box. AlignAbsolute keeps it at the left edge.
  grid->addWidget(signalling_, 0, 0, 1, 4, Qt::AlignLeft | Qt::AlignAbsolute);
  grid->setRowMinimumHeight(1, 8);
  add_input(2, tr("Digital:"),
            {{FieldLabel("DigitalOffTime"), digital_off_},
             {FieldLabel("DigitalOnTime"), digital_on_},
             {FieldLabel("DigitalThreshold"), digital_threshold_}},
            {seconds, seconds, FieldUnit("DigitalThreshold")});
  grid->setRowMinimumHeight(5, 8);
  add_input(6, tr("Analog:"),
            {{FieldLabel("AnalogOffTime"), analog_off_},
             {FieldLabel("AnalogOnTime"), analog_on_},
             {FieldLabel("AnalogThreshold"), analog_threshold_}},
            {seconds, seconds, FieldUnit("AnalogThreshold")});

  ChainTabOrder({signalling_, digital_off_, digital_on_, digital_threshold_, analog_off_, analog_on_,
                 analog_threshold_});
}

void ModChk::Load() {
  const device::PresetRecord& preset = records_.preset;
  // Any value but 0 counts as on, while Store writes only 0 or 1: a 2 in the record comes back as
  // 1.
  signalling_->setChecked(preset.ModMonitorSignalling != 0);
  Show(digital_off_, FormatInteger(preset.DigitalOffTime));
  Show(digital_on_, FormatInteger(preset.DigitalOnTime));
  Show(analog_off_, FormatInteger(preset.AnalogOffTime));
  Show(analog_on_, FormatInteger(preset.AnalogOnTime));
  Show(digital_threshold_, FormatTenths(preset.DigitalThreshold));
  // Needs no LevelRanges and no new unit label, unlike the levels on other pages, because this
  // threshold does not follow the level unit of the device.
  Show(analog_threshold_, FormatAnalogThreshold(preset.AnalogThreshold, records_.device));
}

bool ModChk::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.ModMonitorSignalling = signalling_->isChecked() ? 1 : 0;
  // The mask for the times takes up to three digits and no sign, so typed values run from 0 to
  // 999; an emptied field stores 0.
  preset.DigitalOffTime = ReadInteger(Text(digital_off_));
  preset.DigitalOnTime = ReadInteger(Text(digital_on_));
  preset.AnalogOffTime = ReadInteger(Text(analog_off_));
  preset.AnalogOnTime = ReadInteger(Text(analog_on_));
  preset.DigitalThreshold = ReadRounded(Text(digital_threshold_));
  preset.AnalogThreshold = ReadAnalogThreshold(Text(analog_threshold_), records_.device);
  return true;
}

}  // namespace tarvo::pages
