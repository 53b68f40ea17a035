/*
 * Moves the input part of the preset between records_.preset and a form of controls. Load formats
 * each value as text and uses the device record to turn the level from kHz into the shown unit;
 * Store reads the texts back, rounds the real values and overwrites the same preset fields. Store
 * needs a Load before it, and both must see the same level unit in records_.device, because the
 * level text carries no unit of its own.
 */
#include "config/pages/qt/input_prop.h"

#include <QGridLayout>
#include <QRadioButton>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::DropDown;
using widgets::FieldLabel;
using widgets::FieldUnit;
using widgets::FormIn;
using widgets::Group;
using widgets::NumberField;
using widgets::Radio;
using widgets::Row;
using widgets::Select;
using widgets::Show;
using widgets::Text;
using widgets::UnitText;

namespace {

// Decimals the input level is rounded to when it is stored; every other
// level and real value of a preset keeps one.
constexpr int kInputLevelDecimals = 2;

}  // namespace

// Builds the form and leaves the values to Load. The masks limit typing by characters and length:
// kSignedFive just holds "-18.0", kSignedFour just holds "-9.5".
InputProp::InputProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Eingang"), records, host, parent),
      source_(DropDown("inputSource", kInputSources, this)),
      level_(NumberField("inputLevel", kSignedFive, this)),
      level_unit_(UnitText(tr("Einheit"), this)),
      aes_sensitivity_(NumberField("aesSensitivity", kSignedFive, this)),
      sca_off_(Radio(tr("Aus"), "scaOff", this)),
      sca1_(Radio(tr("SCA 1"), "sca1", this)),
      sca2_(Radio(tr("SCA 2"), "sca2", this)),
      sca12_(Radio(tr("SCA 1+2"), "sca12", this)),
      sca1_gain_(NumberField("sca1Gain", kSignedFour, this)),
      sca2_gain_(NumberField("sca2Gain", kSignedFour, this)),
      delay_digital_analog_(new controls::CMaskEdit(this)),
      delay_analog_digital_(new controls::CMaskEdit(this)) {
  setObjectName(QStringLiteral("InputProp"));
  level_unit_->setObjectName(QStringLiteral("inputLevelUnit"));
  delay_digital_analog_->setObjectName(QStringLiteral("delayDigitalAnalog"));
  delay_analog_digital_->setObjectName(QStringLiteral("delayAnalogDigital"));
  Group({sca_off_, sca1_, sca2_, sca12_}, this);
  auto* sca_label = Buddy(tr("&SCA:"), sca_off_, this);
  for (QRadioButton* button : {sca_off_, sca1_, sca2_, sca12_}) {
    button->setAccessibleDescription(tr("SCA"));
  }

  QGridLayout* grid = FormIn(Frame());
  widgets::AddRow(grid, 0, Buddy(tr("&Quelle:"), source_, this), source_);
  widgets::AddRow(grid, 1, Buddy(FieldLabel("InputLevel"), level_, this), level_, level_unit_);
  widgets::AddRow(grid, 2, Buddy(FieldLabel("AesSensitivity"), aes_sensitivity_, this), aes_sensitivity_,
                  UnitText(FieldUnit("AesSensitivity"), this));
  grid->addWidget(sca_label, 3, 0);
  grid->addLayout(Row({sca_off_, sca1_, sca2_, sca12_}), 3, 1, 1, 3);
  const QString gain_unit = FieldUnit("Sca1Gain");
  widgets::AddRow(grid, 4, Buddy(FieldLabel("Sca1Gain"), sca1_gain_, this), sca1_gain_,
                  UnitText(gain_unit, this));
  widgets::AddRow(grid, 5, Buddy(FieldLabel("Sca2Gain"), sca2_gain_, this), sca2_gain_,
                  UnitText(gain_unit, this));

  // The switch-over delays travel with the preset but have no place on the page.
  const QString seconds = FieldUnit("DelayDigitalAnalog");
  auto* delay_da_label = Buddy(FieldLabel("DelayDigitalAnalog"), delay_digital_analog_, this);
  auto* delay_ad_label = Buddy(FieldLabel("DelayAnalogDigital"), delay_analog_digital_, this);
  auto* delay_da_unit = UnitText(seconds, this);
  auto* delay_ad_unit = UnitText(seconds, this);
  widgets::AddRow(grid, 6, delay_da_label, delay_digital_analog_, delay_da_unit);
  widgets::AddRow(grid, 7, delay_ad_label, delay_analog_digital_, delay_ad_unit);
  // An explicit hide() outlasts the showing of the page, and a grid gives hidden widgets no room.
  // Labels and units have to be hidden with their fields, or rows 6 and 7 would still appear.
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{delay_da_label, delay_digital_analog_, delay_da_unit, delay_ad_label,
                                       delay_analog_digital_, delay_ad_unit}) {
    hidden->hide();
  }

  ChainTabOrder({source_, level_, aes_sensitivity_, sca_off_, sca1_, sca2_, sca12_, sca1_gain_, sca2_gain_});
}

void InputProp::Load() {
  const device::PresetRecord& preset = records_.preset;
  device::LevelRanges ranges;
  // Must come before the unit label: FormatInputLevel fills `ranges`, from which LevelUnitLabel
  // takes its range ends. The label is set at each Load because the level unit in the device
  // record can change between visits.
  const std::string level = FormatInputLevel(preset.InputLevel, records_.device, ranges);
  level_unit_->setText(widgets::UnitLabelText(LevelUnitLabel(LevelScale::kFull, records_.device, ranges)));
  Select(source_, preset.InputSource);
  Show(sca1_gain_, FormatTenths(preset.Sca1Gain));
  Show(sca2_gain_, FormatTenths(preset.Sca2Gain));
  Show(level_, level);
  Show(aes_sensitivity_, FormatTenths(preset.AesSensitivity));
  const std::array<QRadioButton*, 4> sca{sca_off_, sca1_, sca2_, sca12_};
  // The array order gives the mode numbers, so mode 2 checks sca2_. A mode outside 0 to 3 would
  // index past the array; it is skipped and the buttons stay as they were.
  if (preset.ScaMode >= 0 && preset.ScaMode < static_cast<int>(sca.size())) {
    sca[static_cast<std::size_t>(preset.ScaMode)]->setChecked(true);
  }
  Show(delay_digital_analog_, FormatInteger(preset.DelayDigitalAnalog));
  Show(delay_analog_digital_, FormatInteger(preset.DelayAnalogDigital));
}

bool InputProp::Store() {
  device::PresetRecord& preset = records_.preset;
  // The rounding is done in the shown unit, before the conversion to kHz: a typed "40.26" keeps
  // both decimals, where one decimal would make it 40.3.
  preset.InputLevel = ReadLevel(Text(level_), kInputLevelDecimals, records_.device);
  preset.InputSource = source_->currentIndex();
  preset.Sca1Gain = ReadRounded(Text(sca1_gain_));
  preset.Sca2Gain = ReadRounded(Text(sca2_gain_));
  preset.AesSensitivity = ReadRounded(Text(aes_sensitivity_));
  // Nobody can type into the hidden fields, so these texts are the ones Load put there: a delay of
  // 3 goes in as "3" and comes back as 3.
  preset.DelayDigitalAnalog = ReadInteger(Text(delay_digital_analog_));
  preset.DelayAnalogDigital = ReadInteger(Text(delay_analog_digital_));
  // sca12_ is not passed, because none of the other three being checked already means the fourth
  // mode.
  preset.ScaMode = ScaModeOfButtons(sca_off_->isChecked(), sca1_->isChecked(), sca2_->isChecked());
  return true;
}

}  // namespace tarvo::pages
