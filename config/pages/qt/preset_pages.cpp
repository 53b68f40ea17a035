#include "config/pages/qt/preset_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/device/field_table.h"
#include "config/pages/preset_fields.h"
#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {
namespace {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::DropDown;
using widgets::NumberField;
using widgets::Select;
using widgets::Show;
using widgets::Text;
using widgets::UnitText;

// Decimals the input level is rounded to when it is stored; every other
// level and real value of a preset keeps one.
constexpr int kInputLevelDecimals = 2;

// The page's form inside its frame, pushed to the top left.
QGridLayout* FormIn(QWidget* frame) {
  auto* layout = new QVBoxLayout(frame);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  return grid;
}

// A numeric field's label and unit text as the field table holds them,
// translated in the context of its page.
QString FieldLabel(std::string_view field) {
  const device::FieldRow* row = device::FindFieldRow(field);
  return QCoreApplication::translate(row->context, row->label);
}
QString FieldUnit(std::string_view field) {
  const device::FieldRow* row = device::FindFieldRow(field);
  return QCoreApplication::translate(row->context, row->unit);
}

QRadioButton* Radio(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Buttons of one choice: exclusive among themselves only.
void Group(std::initializer_list<QRadioButton*> buttons, QObject* owner) {
  auto* group = new QButtonGroup(owner);
  for (QRadioButton* button : buttons) {
    group->addButton(button);
  }
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) {
    row->addWidget(widget);
  }
  row->addStretch(1);
  return row;
}

// A pair of "An"/"Aus" buttons shows a flag: the first one for non-zero.
void ShowFlag(int flag, QRadioButton* on, QRadioButton* off) {
  (flag != 0 ? on : off)->setChecked(true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Eingang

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
  const std::string level = FormatInputLevel(preset.InputLevel, records_.device, ranges);
  level_unit_->setText(widgets::UnitLabelText(LevelUnitLabel(LevelScale::kFull, records_.device, ranges)));
  Select(source_, preset.InputSource);
  Show(sca1_gain_, FormatTenths(preset.Sca1Gain));
  Show(sca2_gain_, FormatTenths(preset.Sca2Gain));
  Show(level_, level);
  Show(aes_sensitivity_, FormatTenths(preset.AesSensitivity));
  const std::array<QRadioButton*, 4> sca{sca_off_, sca1_, sca2_, sca12_};
  if (preset.ScaMode >= 0 && preset.ScaMode < static_cast<int>(sca.size())) {
    sca[static_cast<std::size_t>(preset.ScaMode)]->setChecked(true);
  }
  Show(delay_digital_analog_, FormatInteger(preset.DelayDigitalAnalog));
  Show(delay_analog_digital_, FormatInteger(preset.DelayAnalogDigital));
}

bool InputProp::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.InputLevel = ReadLevel(Text(level_), kInputLevelDecimals, records_.device);
  preset.InputSource = source_->currentIndex();
  preset.Sca1Gain = ReadRounded(Text(sca1_gain_));
  preset.Sca2Gain = ReadRounded(Text(sca2_gain_));
  preset.AesSensitivity = ReadRounded(Text(aes_sensitivity_));
  preset.DelayDigitalAnalog = ReadInteger(Text(delay_digital_analog_));
  preset.DelayAnalogDigital = ReadInteger(Text(delay_analog_digital_));
  preset.ScaMode = ScaModeOfButtons(sca_off_->isChecked(), sca1_->isChecked(), sca2_->isChecked());
  return true;
}

// ---------------------------------------------------------------------------
// Ausgang

OutputProp::OutputProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Ausgang"), records, host, parent),
      mpx_gain_(NumberField("mpxGain", kSignedFour, this)),
      aux_output_(DropDown("auxOutput", kAuxOutputs, this)),
      pilot_status_(DropDown("pilotStatus", kPilotStates, this)),
      pilot_level_(NumberField("pilotLevel", kSignedFive, this)),
      pilot_unit_(UnitText(tr("Einheit"), this)),
      pilot_phase_(NumberField("pilotPhase", kSignedFour, this)),
      headphone_(NumberField("headphone", kSignedFive, this)) {
  setObjectName(QStringLiteral("OutputProp"));
  pilot_unit_->setObjectName(QStringLiteral("pilotLevelUnit"));

  QGridLayout* grid = FormIn(Frame());
  widgets::AddRow(grid, 0, Buddy(FieldLabel("MpxGain"), mpx_gain_, this), mpx_gain_,
                  UnitText(FieldUnit("MpxGain"), this));
  widgets::AddRow(grid, 1, Buddy(tr("AU&X Ausgang:"), aux_output_, this), aux_output_);
  widgets::AddRow(grid, 2, Buddy(tr("Pilot &Status:"), pilot_status_, this), pilot_status_);
  widgets::AddRow(grid, 3, Buddy(FieldLabel("PilotLevel"), pilot_level_, this), pilot_level_, pilot_unit_);
  widgets::AddRow(grid, 4, Buddy(FieldLabel("PilotPhase"), pilot_phase_, this), pilot_phase_,
                  UnitText(FieldUnit("PilotPhase"), this));
  widgets::AddRow(grid, 5, Buddy(FieldLabel("HeadphoneLevel"), headphone_, this), headphone_,
                  UnitText(FieldUnit("HeadphoneLevel"), this));

  ChainTabOrder({mpx_gain_, aux_output_, pilot_status_, pilot_level_, pilot_phase_, headphone_});
}

void OutputProp::Load() {
  const device::PresetRecord& preset = records_.preset;
  device::LevelRanges ranges;
  const std::string pilot_level = FormatSingleLevel(preset.PilotLevel, records_.device, ranges);
  pilot_unit_->setText(widgets::UnitLabelText(LevelUnitLabel(LevelScale::kPilot, records_.device, ranges)));
  Show(mpx_gain_, FormatTenths(preset.MpxGain));
  Show(pilot_level_, pilot_level);
  Show(pilot_phase_, FormatTenths(preset.PilotPhase));
  Select(pilot_status_, preset.PilotStatus);
  Select(aux_output_, preset.AuxOutput);
  Show(headphone_, FormatTenths(preset.HeadphoneLevel));
}

bool OutputProp::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.PilotLevel = ReadLevel(Text(pilot_level_), 1, records_.device);
  preset.MpxGain = ReadRounded(Text(mpx_gain_));
  preset.PilotPhase = ReadRounded(Text(pilot_phase_));
  preset.HeadphoneLevel = ReadRounded(Text(headphone_));
  preset.PilotStatus = pilot_status_->currentIndex();
  preset.AuxOutput = aux_output_->currentIndex();
  return true;
}

// ---------------------------------------------------------------------------
// Begrenzer

LimitProp::LimitProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Begrenzer"), records, host, parent),
      deviation_on_(Radio(tr("An"), "deviationLimiterOn", this)),
      deviation_off_(Radio(tr("Aus"), "deviationLimiterOff", this)),
      max_deviation_(NumberField("maxDeviation", kUnsignedFive, this)),
      power_on_(Radio(tr("An"), "powerLimiterOn", this)),
      power_off_(Radio(tr("Aus"), "powerLimiterOff", this)),
      max_power_(NumberField("maxModulationPower", kSignedFour, this)) {
  setObjectName(QStringLiteral("LimitProp"));
  Group({deviation_on_, deviation_off_}, this);
  Group({power_on_, power_off_}, this);
  auto* deviation_label = Buddy(tr("Hu&b-Begrenzer:"), deviation_on_, this);
  auto* power_label = Buddy(tr("Modulations-&Leistungsbegrenzer:"), power_on_, this);
  for (QRadioButton* button : {deviation_on_, deviation_off_}) {
    button->setAccessibleDescription(deviation_label->text().remove(QLatin1Char('&')));
  }
  for (QRadioButton* button : {power_on_, power_off_}) {
    button->setAccessibleDescription(power_label->text().remove(QLatin1Char('&')));
  }

  QGridLayout* grid = FormIn(Frame());
  grid->addWidget(deviation_label, 0, 0);
  grid->addLayout(Row({deviation_on_, deviation_off_}), 0, 1, 1, 2);
  widgets::AddRow(grid, 1, Buddy(FieldLabel("MaxDeviation"), max_deviation_, this), max_deviation_,
                  UnitText(FieldUnit("MaxDeviation"), this));
  grid->setRowMinimumHeight(2, 12);
  grid->addWidget(power_label, 3, 0);
  grid->addLayout(Row({power_on_, power_off_}), 3, 1, 1, 2);
  widgets::AddRow(grid, 4, Buddy(FieldLabel("MaxModulationPower"), max_power_, this), max_power_,
                  UnitText(FieldUnit("MaxModulationPower"), this));

  ChainTabOrder({deviation_on_, deviation_off_, max_deviation_, power_on_, power_off_, max_power_});
}

void LimitProp::Load() {
  const device::PresetRecord& preset = records_.preset;
  ShowFlag(preset.PowerLimiterOn, power_on_, power_off_);
  Show(max_power_, FormatTenths(preset.MaxModulationPower));
  ShowFlag(preset.DeviationLimiterOn, deviation_on_, deviation_off_);
  Show(max_deviation_, FormatTenths(preset.MaxDeviation));
}

bool LimitProp::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.PowerLimiterOn = power_on_->isChecked() ? 1 : 0;
  preset.MaxModulationPower = ReadRounded(Text(max_power_));
  preset.DeviationLimiterOn = deviation_on_->isChecked() ? 1 : 0;
  preset.MaxDeviation = ReadRounded(Text(max_deviation_));
  return true;
}

// ---------------------------------------------------------------------------
// Mod Überw.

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
  signalling_->setChecked(preset.ModMonitorSignalling != 0);
  Show(digital_off_, FormatInteger(preset.DigitalOffTime));
  Show(digital_on_, FormatInteger(preset.DigitalOnTime));
  Show(analog_off_, FormatInteger(preset.AnalogOffTime));
  Show(analog_on_, FormatInteger(preset.AnalogOnTime));
  Show(digital_threshold_, FormatTenths(preset.DigitalThreshold));
  Show(analog_threshold_, FormatAnalogThreshold(preset.AnalogThreshold, records_.device));
}

bool ModChk::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.ModMonitorSignalling = signalling_->isChecked() ? 1 : 0;
  preset.DigitalOffTime = ReadInteger(Text(digital_off_));
  preset.DigitalOnTime = ReadInteger(Text(digital_on_));
  preset.AnalogOffTime = ReadInteger(Text(analog_off_));
  preset.AnalogOnTime = ReadInteger(Text(analog_on_));
  preset.DigitalThreshold = ReadRounded(Text(digital_threshold_));
  preset.AnalogThreshold = ReadAnalogThreshold(Text(analog_threshold_), records_.device);
  return true;
}

// ---------------------------------------------------------------------------
// Modus

PModeProp::PModeProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Modus"), records, host, parent),
      mode_(DropDown("operatingMode", kOperatingModes, this)),
      preemphasis_(DropDown("preemphasis", kPreemphases, this)) {
  setObjectName(QStringLiteral("PModeProp"));
  QGridLayout* grid = FormIn(Frame());
  widgets::AddRow(grid, 0, Buddy(tr("&Modus:"), mode_, this), mode_);
  widgets::AddRow(grid, 1, Buddy(tr("P&reemphase:"), preemphasis_, this), preemphasis_);
  ChainTabOrder({mode_, preemphasis_});
}

void PModeProp::Load() {
  Select(preemphasis_, records_.preset.Preemphasis);
  Select(mode_, records_.preset.OperatingMode);
}

bool PModeProp::Store() {
  records_.preset.Preemphasis = preemphasis_->currentIndex();
  records_.preset.OperatingMode = mode_->currentIndex();
  return true;
}

// ---------------------------------------------------------------------------
// Test

TestProp::TestProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Test"), records, host, parent),
      mode_(DropDown("testMode", kTestModes, this)),
      frequency_(DropDown("testToneFrequency", kTestToneFrequencies, this)),
      level_(NumberField("testToneLevel", kSignedFive, this)),
      level_unit_(UnitText(tr("Einheit"), this)) {
  setObjectName(QStringLiteral("TestProp"));
  level_unit_->setObjectName(QStringLiteral("testToneLevelUnit"));
  QGridLayout* grid = FormIn(Frame());
  widgets::AddRow(grid, 0, Buddy(tr("M&odus:"), mode_, this), mode_);
  widgets::AddRow(grid, 1, Buddy(tr("&Testton:"), frequency_, this), frequency_);
  widgets::AddRow(grid, 2, Buddy(FieldLabel("TestToneLevel"), level_, this), level_, level_unit_);
  ChainTabOrder({mode_, frequency_, level_});
}

void TestProp::Load() {
  const device::PresetRecord& preset = records_.preset;
  device::LevelRanges ranges;
  const std::string level = FormatSingleLevel(preset.TestToneLevel, records_.device, ranges);
  level_unit_->setText(widgets::UnitLabelText(LevelUnitLabel(LevelScale::kFull, records_.device, ranges)));
  frequency_->setCurrentIndex(EntryOfTestToneFrequency(preset.TestToneFrequency, frequency_->count()));
  Show(level_, level);
  Select(mode_, preset.TestMode);
}

bool TestProp::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.TestToneFrequency = TestToneFrequencyOfEntry(frequency_->currentIndex());
  preset.TestToneLevel = ReadLevel(Text(level_), 1, records_.device);
  preset.TestMode = mode_->currentIndex();
  return true;
}

}  // namespace tarvo::pages
