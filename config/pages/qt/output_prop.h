#pragma once

// "Ausgang": the MPX gain, the auxiliary output, the pilot and the
// headphones.

#include "config/pages/qt/property_page.h"

class QComboBox;
class QLabel;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class OutputProp : public PropertyPage {
  Q_OBJECT

 public:
  OutputProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  controls::CMaskEdit* mpx_gain_;
  QComboBox* aux_output_;
  QComboBox* pilot_status_;
  controls::CMaskEdit* pilot_level_;
  QLabel* pilot_unit_;
  controls::CMaskEdit* pilot_phase_;
  controls::CMaskEdit* headphone_;
};

}  // namespace tarvo::pages
