#pragma once

// The tabbed pages beside the location tree. Which pages show depends on the
// kind of node selected: six preset pages, the encoder pages (with the
// correction values in service mode) or one empty location page. Switching
// tabs stores the page left and loads the page entered; a page that refuses
// its input keeps its tab.

#include <QTabWidget>
#include <vector>

#include "config/pages/property_sheet.h"
#include "config/pages/qt/property_page.h"
#include "config/pages/value_ranges.h"

namespace tarvo::pages {

class MyPropertySheet : public QTabWidget, public pages::PropertySheet {
  Q_OBJECT

 public:
  MyPropertySheet(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void ShowPresetPages() override;
  void ShowEncoderPages(bool with_correction_page) override;
  void ShowLocationPage() override;
  void RefreshActivePage() override;
  bool StoreActivePage() override;
  bool ValidateActivePage() override;
  // Asks before a record with values outside the ranges its pages print
  // goes to the encoder: the preset record under the preset pages, the
  // device record under the encoder pages, nothing under the location page.
  bool ConfirmSend() override;
  // One line of that question, in the language shown:
  // "maximaler Hub: 775.0 kHz ( 20 bis 100 kHz )".
  static QString OutOfRangeLine(const OutOfRange& entry);

  // The page whose values the controls show; it may differ from the current
  // tab only while a tab switch is being decided.
  PropertyPage* ActivePage() const { return active_; }
  // Every page object, shown or not, in the order of the page sets.
  const std::vector<PropertyPage*>& Pages() const { return pages_; }
  PropertyPage* PageNamed(const QString& object_name) const;

  QSize minimumSizeHint() const override;

 private:
  void ShowSet(const std::vector<PropertyPage*>& set);
  void OnCurrentChanged(int index);

  device::ParameterRecords& records_;
  std::vector<PropertyPage*> pages_;
  std::vector<PropertyPage*> preset_set_;
  std::vector<PropertyPage*> encoder_set_;
  PropertyPage* correction_page_ = nullptr;
  PropertyPage* location_page_ = nullptr;
  PropertyPage* active_ = nullptr;
  int widest_tab_row_ = 0;
};

}  // namespace tarvo::pages
