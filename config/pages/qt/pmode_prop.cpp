#include "config/pages/qt/pmode_prop.h"

#include <QGridLayout>

#include "config/pages/qt/page_widgets.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {

using widgets::Buddy;
using widgets::ChainTabOrder;
using widgets::DropDown;
using widgets::FormIn;
using widgets::Select;

PModeProp::PModeProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Modus"), records, host, parent),
      mode_(DropDown("operatingMode", kOperatingModes, this)),
      preemphasis_(DropDown("preemphasis", kPreemphases, this)) {
  setObjectName(QStringLiteral("PModeProp"));
  QGridLayout* grid = FormIn(Frame());
  widgets::AddRow(grid, 0, Buddy(tr("&Modus:"), mode_, this), mode_);
  widgets::AddRow(grid, 1, Buddy(tr("P&reemphase:"), preemphasis_, this), preemphasis_);
  ChainTabOrder({mode_, preemphasis_});
}

void PModeProp::Load() {
  Select(preemphasis_, records_.preset.Preemphasis);
  Select(mode_, records_.preset.OperatingMode);
}

bool PModeProp::Store() {
  records_.preset.Preemphasis = preemphasis_->currentIndex();
  records_.preset.OperatingMode = mode_->currentIndex();
  return true;
}

}  // namespace tarvo::pages
