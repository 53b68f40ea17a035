#pragma once

// "Einstellungen": the encoder-wide settings (active preset, level unit,
// menu language, input sensitivity) and the input status last read from the
// encoder. The only page that checks its input; leaving it saves device.dat.

#include "config/pages/qt/property_page.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class AdjustProp : public PropertyPage {
  Q_OBJECT

 public:
  AdjustProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;
  bool Validate() override;
  bool Leave() override;

 private:
  QComboBox* preset_;
  QRadioButton* khz_;
  QRadioButton* dbu_;
  QRadioButton* english_;
  QRadioButton* german_;
  controls::CMaskEdit* sensitivity_;
  QLabel* digital_channels_;
  QLabel* analog_channels_;
  QLabel* input_in_use_;
  QLabel* aes_frame_;
};

}  // namespace tarvo::pages
