#pragma once

// "Mod Überw.": the modulation check of the digital and analog inputs;
// the analog threshold always in dBu.

#include "config/pages/qt/property_page.h"

class QCheckBox;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class ModChk : public PropertyPage {
  Q_OBJECT

 public:
  ModChk(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  QCheckBox* signalling_;
  controls::CMaskEdit* digital_off_;
  controls::CMaskEdit* digital_on_;
  controls::CMaskEdit* digital_threshold_;
  controls::CMaskEdit* analog_off_;
  controls::CMaskEdit* analog_on_;
  controls::CMaskEdit* analog_threshold_;
};

}  // namespace tarvo::pages
