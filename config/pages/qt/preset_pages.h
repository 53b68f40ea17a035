#pragma once

// The six pages of a preset: "Eingang", "Ausgang", "Begrenzer",
// "Mod Überw.", "Modus" and "Test". Each fills its controls from the preset
// record when it becomes active and writes them back when it is left; none
// checks ranges (the unit texts tell the user the encoder's ranges, and the
// encoder checks what it receives). Levels are kept in kHz and shown in the
// encoder's level unit; the analog threshold always in dBu.

#include "config/pages/qt/property_page.h"

class QButtonGroup;
class QComboBox;
class QCheckBox;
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

class LimitProp : public PropertyPage {
  Q_OBJECT

 public:
  LimitProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  QRadioButton* deviation_on_;
  QRadioButton* deviation_off_;
  controls::CMaskEdit* max_deviation_;
  QRadioButton* power_on_;
  QRadioButton* power_off_;
  controls::CMaskEdit* max_power_;
};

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
