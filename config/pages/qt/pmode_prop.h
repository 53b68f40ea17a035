#pragma once

// "Modus": the stereo mode and the pre-emphasis.

#include "config/pages/qt/property_page.h"

class QComboBox;

namespace tarvo::pages {

class PModeProp : public PropertyPage {
  Q_OBJECT

 public:
  PModeProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  QComboBox* mode_;
  QComboBox* preemphasis_;
};

}  // namespace tarvo::pages
