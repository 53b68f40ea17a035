#pragma once

// Pages without controls of their own: the location page, and the preset,
// interface and correction-value pages until their controls are built.

#include "config/pages/property_page.h"

namespace tarvo::pages {

// "Standort": a location has no parameters; the page is only the frame.
class LocationProp : public PropertyPage {
  Q_OBJECT

 public:
  LocationProp(shell::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);
};

// A page whose tab exists but whose controls come later; it keeps the
// records untouched.
class FramePage : public PropertyPage {
  Q_OBJECT

 public:
  FramePage(const QString& object_name, const QString& title, shell::ParameterRecords& records, PageHost& host,
            QWidget* parent = nullptr);
};

}  // namespace tarvo::pages
