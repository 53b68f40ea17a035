#include "config/pages/property_page.h"

#include <QVBoxLayout>

namespace tarvo::pages {

PropertyPage::PropertyPage(const QString& title, shell::ParameterRecords& records, PageHost& host,
                           QWidget* parent)
    : QWidget(parent), records_(records), host_(host), title_(title), frame_(new QGroupBox(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);
}

}  // namespace tarvo::pages
