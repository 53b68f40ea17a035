#include "config/pages/simple_pages.h"

namespace tarvo::pages {

LocationProp::LocationProp(shell::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Standort"), records, host, parent) {
  setObjectName(QStringLiteral("LocationProp"));
}

FramePage::FramePage(const QString& object_name, const QString& title, shell::ParameterRecords& records,
                     PageHost& host, QWidget* parent)
    : PropertyPage(title, records, host, parent) {
  setObjectName(object_name);
}

}  // namespace tarvo::pages
