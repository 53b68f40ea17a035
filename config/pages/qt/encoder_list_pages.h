#pragma once

// Two encoder pages that edit lists of device settings: "Schnittstellen"
// (speed and answer mode of the four serial ports) and, in service mode,
// "Korrekturwerte" (the twenty correction values).

#include <array>

#include "config/pages/qt/property_page.h"

class QComboBox;

namespace tarvo::controls {
class MyListCtrl;
}

namespace tarvo::pages {

class COMProp : public PropertyPage {
  Q_OBJECT

 public:
  COMProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

 private:
  // One row per port: front, DTE1, DTE2, DTE3.
  std::array<QComboBox*, 4> speeds_{};
  std::array<QComboBox*, 4> responses_{};
};

// The correction values are edited in the list, one at a time in a value
// dialog opened by a double click; they reach the record when the page is
// left or the encoder is saved.
class CorrectProp : public PropertyPage {
  Q_OBJECT

 public:
  CorrectProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;
  bool Store() override;

  controls::MyListCtrl& List() const { return *list_; }

 private:
  void EditSelectedValue();

  controls::MyListCtrl* list_;
};

}  // namespace tarvo::pages
