#pragma once

// "Test": the test generator.

#include "config/pages/qt/property_page.h"

class QComboBox;
class QLabel;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class TestProp : public PropertyPage {
  Q_OBJECT

 public:
  TestProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  QComboBox* mode_;
  QComboBox* frequency_;
  controls::CMaskEdit* level_;
  QLabel* level_unit_;
};

}  // namespace tarvo::pages
