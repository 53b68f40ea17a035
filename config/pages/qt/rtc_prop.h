#pragma once

// "Echtzeit Uhr": sets the encoder's clock to the PC's time or to a date and
// time entered by hand, and reads it back. Holds no record data.

#include <optional>

#include "config/pages/qt/property_page.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace tarvo::pages {

class RTCProp : public PropertyPage {
  Q_OBJECT

 public:
  RTCProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  // "Senden": the clock values it sends, taken from the PC or the controls;
  // nothing when their year is one the encoder's clock cannot hold.
  std::optional<device::ClockValues> ClockToSend() const;
  // "Einlesen" after the read: shows `clock` (all zero after a failed read).
  void ShowClock(const device::ClockValues& clock);

 private:
  void SetManualEntry(bool manual);
  void Send();
  void Read();

  QRadioButton* pc_time_;
  QRadioButton* manual_;
  QDateEdit* date_;
  QTimeEdit* time_;
  QLabel* offset_label_;
  QComboBox* offset_;
  QPushButton* read_;
  QPushButton* send_;
};

}  // namespace tarvo::pages
