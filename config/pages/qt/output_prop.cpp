/*
 * Carries the output settings of the preset between the record and the controls: gain, pilot,
 * headphone level and the choice of AUX output. Of these only the pilot level depends on the
 * device record, which sets the unit it is shown in. Load and Store must therefore see the same
 * level unit, or the text would be read back in the wrong one.
 */
#include "config/pages/qt/output_prop.h"

#include <QGridLayout>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::DropDown;
using widgets::FieldLabel;
using widgets::FieldUnit;
using widgets::FormIn;
using widgets::NumberField;
using widgets::Select;
using widgets::Show;
using widgets::Text;
using widgets::UnitText;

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
  // The text given at construction is a placeholder; Load replaces it with the unit and range that
  // apply to the pilot level.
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
  // Has to run before the label is built, since it fills the `ranges` that LevelUnitLabel reads.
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
  // One decimal is kept, counted in the shown unit: with levels in kHz, a typed "6.78" is stored
  // as 6.8.
  preset.PilotLevel = ReadLevel(Text(pilot_level_), 1, records_.device);
  preset.MpxGain = ReadRounded(Text(mpx_gain_));
  preset.PilotPhase = ReadRounded(Text(pilot_phase_));
  preset.HeadphoneLevel = ReadRounded(Text(headphone_));
  // The list position is the stored value, counted from 0. With nothing selected, currentIndex()
  // returns -1, and that goes into the record as it is.
  preset.PilotStatus = pilot_status_->currentIndex();
  preset.AuxOutput = aux_output_->currentIndex();
  return true;
}

}  // namespace tarvo::pages
