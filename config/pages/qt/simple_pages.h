#pragma once

// The page without controls of its own: the location page.

#include "config/pages/qt/property_page.h"

namespace tarvo::pages {

// "Standort": a location has no parameters; the page is only the frame.
class LocationProp : public PropertyPage {
  Q_OBJECT

 public:
  LocationProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);
};

}  // namespace tarvo::pages
