/*
 * Declares a tab that edits two limiter switches and their maximum values: Load fills the controls
 * from the preset, and Store, called after it, writes them back.
 */
#pragma once

// "Begrenzer": the deviation and MPX power limiters.

#include "config/pages/qt/property_page.h"

class QRadioButton;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class LimitProp : public PropertyPage {
  Q_OBJECT

 public:
  LimitProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  // In each pair, Store reads only the "on" button.
  QRadioButton* deviation_on_;
  QRadioButton* deviation_off_;
  controls::CMaskEdit* max_deviation_;
  QRadioButton* power_on_;
  QRadioButton* power_off_;
  controls::CMaskEdit* max_power_;
};

}  // namespace tarvo::pages
