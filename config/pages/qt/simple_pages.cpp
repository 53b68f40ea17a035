/*
 * Gives the base page a translated title and an object name, and nothing else.
 */
#include "config/pages/qt/simple_pages.h"

namespace tarvo::pages {

LocationProp::LocationProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Standort"), records, host, parent) {
  setObjectName(QStringLiteral("LocationProp"));
}

}  // namespace tarvo::pages
