#pragma once

// "Eingang": the input source and level, the AES sensitivity and the SCA
// inputs. Levels are kept in kHz and shown in the encoder's level unit.

#include "config/pages/qt/property_page.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace tarvo::controls {
class CMaskEdit;
}

namespace tarvo::pages {

class InputProp : public PropertyPage {
  Q_OBJECT

 public:
  InputProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  QComboBox* source_;
  controls::CMaskEdit* level_;
  QLabel* level_unit_;
  controls::CMaskEdit* aes_sensitivity_;
  QRadioButton* sca_off_;
  QRadioButton* sca1_;
  QRadioButton* sca2_;
  QRadioButton* sca12_;
  controls::CMaskEdit* sca1_gain_;
  controls::CMaskEdit* sca2_gain_;
  // Hidden and never sent to the encoder; the page carries them through so
  // the preset files keep whatever they held.
  controls::CMaskEdit* delay_digital_analog_;
  controls::CMaskEdit* delay_analog_digital_;
};

}  // namespace tarvo::pages
