/*
 * Shows two limiters, each an on/off pair with a maximum value, and writes them back to the
 * preset. Load turns flags into checked buttons and values into text with one decimal; Store does
 * the reverse on the same four preset fields. No level unit is involved, so the device record is
 * not consulted.
 */
#include "config/pages/qt/limit_prop.h"

#include <QGridLayout>
#include <QRadioButton>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::FieldLabel;
using widgets::FieldUnit;
using widgets::FormIn;
using widgets::Group;
using widgets::NumberField;
using widgets::Radio;
using widgets::Row;
using widgets::Show;
using widgets::ShowFlag;
using widgets::Text;
using widgets::UnitText;

LimitProp::LimitProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Begrenzer"), records, host, parent),
      deviation_on_(Radio(tr("An"), "deviationLimiterOn", this)),
      deviation_off_(Radio(tr("Aus"), "deviationLimiterOff", this)),
      max_deviation_(NumberField("maxDeviation", kUnsignedFive, this)),
      power_on_(Radio(tr("An"), "powerLimiterOn", this)),
      power_off_(Radio(tr("Aus"), "powerLimiterOff", this)),
      max_power_(NumberField("maxModulationPower", kSignedFour, this)) {
  setObjectName(QStringLiteral("LimitProp"));
  // Radio buttons with a common parent exclude one another in Qt. Each limiter gets a group of its
  // own, since in one shared set switching the power limiter on would clear the deviation choice.
  Group({deviation_on_, deviation_off_}, this);
  Group({power_on_, power_off_}, this);
  auto* deviation_label = Buddy(tr("Hu&b-Begrenzer:"), deviation_on_, this);
  auto* power_label = Buddy(tr("Modulations-&Leistungsbegrenzer:"), power_on_, this);
  // Both pairs read "An" and "Aus", so the description names the limiter. text() returns a copy:
  // "Hu&b-Begrenzer:" becomes "Hub-Begrenzer:" here while the label keeps its shortcut.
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

// Only the "on" buttons are read, so a pair with nothing checked stores 0. The values are rounded
// to one decimal, "75.04" to 75.0, and an empty field stores 0.
bool LimitProp::Store() {
  device::PresetRecord& preset = records_.preset;
  preset.PowerLimiterOn = power_on_->isChecked() ? 1 : 0;
  preset.MaxModulationPower = ReadRounded(Text(max_power_));
  preset.DeviationLimiterOn = deviation_on_->isChecked() ? 1 : 0;
  preset.MaxDeviation = ReadRounded(Text(max_deviation_));
  return true;
}

}  // namespace tarvo::pages
