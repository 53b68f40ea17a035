#include "config/pages/qt/test_prop.h"

#include <QGridLayout>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::DropDown;
using widgets::FieldLabel;
using widgets::FormIn;
using widgets::NumberField;
using widgets::Select;
using widgets::Show;
using widgets::Text;
using widgets::UnitText;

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
