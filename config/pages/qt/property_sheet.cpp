#include "config/pages/qt/property_sheet.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

#include "config/pages/qt/adjust_prop.h"
#include "config/pages/qt/encoder_list_pages.h"
#include "config/pages/qt/input_prop.h"
#include "config/pages/qt/limit_prop.h"
#include "config/pages/qt/mod_chk.h"
#include "config/pages/qt/output_prop.h"
#include "config/pages/qt/pmode_prop.h"
#include "config/pages/qt/rtc_prop.h"
#include "config/pages/qt/schedule_prop.h"
#include "config/pages/qt/simple_pages.h"
#include "config/pages/qt/test_prop.h"
#include "config/pages/value_ranges.h"

namespace tarvo::pages {

MyPropertySheet::MyPropertySheet(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : QTabWidget(parent), records_(records) {
  setObjectName(QStringLiteral("propertySheet"));
  setAccessibleName(tr("Parameterseiten"));
  tabBar()->setAccessibleName(tr("Parameterseiten"));
  // The tab widget switches pages with these keys only while the focus is
  // on its tab bar, and a page's list or field may take them first; the
  // sheet's window takes them from any control, the tree and the buttons
  // beside the sheet included.
  const auto page_key = [this](const QKeySequence& key, int step) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step] {
      if (count() > 1) {
        // Adding count() keeps the left side of % from going negative: from the first of six tabs,
        // step -1 gives (0 - 1 + 6) % 6 = 5, the last tab.
        setCurrentIndex((currentIndex() + step + count()) % count());
      }
    });
  };
  page_key(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
  page_key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
  // Qt reports Tab with Shift held as Key_Backtab, so Key_Tab would not match here.
  page_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
  page_key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
  preset_set_ = {new InputProp(records, host, this), new OutputProp(records, host, this),
                 new LimitProp(records, host, this), new ModChk(records, host, this),
                 new PModeProp(records, host, this), new TestProp(records, host, this)};
  encoder_set_ = {new AdjustProp(records, host, this), new RTCProp(records, host, this),
                  new COMProp(records, host, this), new ScheduleProp(records, host, this)};
  // The correction values are a service page and exist in German only.
  correction_page_ = new CorrectProp(records, host, this);
  location_page_ = new LocationProp(records, host, this);

  pages_ = preset_set_;
  pages_.insert(pages_.end(), encoder_set_.begin(), encoder_set_.end());
  pages_.push_back(correction_page_);
  pages_.push_back(location_page_);
  for (PropertyPage* page : pages_) {
    page->BindFields();
    // The pages are children of the sheet but sit in no tab yet; left unhidden, they would appear
    // on top of it when it is shown.
    page->hide();
  }
  // Wide enough for every tab of the largest set in the language shown, so
  // no tab hides behind scroll arrows.
  // Qualified: in the constructor these are this class's own, and say so.
  MyPropertySheet::ShowPresetPages();
  // The size hint covers just the tabs now in the bar, so the preset set has to be up when this is
  // measured.
  widest_tab_row_ = tabBar()->sizeHint().width();
  MyPropertySheet::ShowLocationPage();
  connect(this, &QTabWidget::currentChanged, this, &MyPropertySheet::OnCurrentChanged);
}

QSize MyPropertySheet::minimumSizeHint() const {
  QSize size = QTabWidget::minimumSizeHint();
  size.setWidth(std::max(size.width(), widest_tab_row_ + 8));
  return size;
}

PropertyPage* MyPropertySheet::PageNamed(const QString& object_name) const {
  for (PropertyPage* page : pages_) {
    if (page->objectName() == object_name) {
      return page;
    }
  }
  return nullptr;
}

void MyPropertySheet::ShowSet(const std::vector<PropertyPage*>& set) {
  // The node being left was saved already; the pages taken away store nothing.
  {
    // Removing and adding tabs changes the current index. Unblocked, that would reach
    // OnCurrentChanged, which would have the old page store once more.
    const QSignalBlocker blocker(this);
    while (count() > 0) {
      QWidget* page = widget(0);
      // removeTab() does not delete the page, so the same object can come back with a later set.
      removeTab(0);
      page->hide();
    }
    for (PropertyPage* page : set) {
      addTab(page, page->Title());
    }
    setCurrentIndex(0);
  }
  // Needs a set with at least one page. With the signals blocked above, OnCurrentChanged did not
  // run, so the first page is made active and loaded here.
  active_ = set.front();
  active_->Refresh();
}

void MyPropertySheet::ShowPresetPages() {
  ShowSet(preset_set_);
}

void MyPropertySheet::ShowEncoderPages(bool with_correction_page) {
  std::vector<PropertyPage*> set = encoder_set_;
  if (with_correction_page) {
    set.push_back(correction_page_);
  }
  ShowSet(set);
}

void MyPropertySheet::ShowLocationPage() {
  ShowSet({location_page_});
}

void MyPropertySheet::RefreshActivePage() {
  if (active_ != nullptr) {
    active_->Refresh();
  }
}

bool MyPropertySheet::StoreActivePage() {
  return active_ == nullptr || active_->Store();
}

bool MyPropertySheet::ValidateActivePage() {
  return active_ == nullptr || active_->Validate();
}

// The set that holds the active page decides which record is examined. Under the location page
// neither is, the list stays empty and the answer is yes without a question.
bool MyPropertySheet::ConfirmSend() {
  // The model has stored the active page already; the record is what goes out.
  const auto shown = [this](const std::vector<PropertyPage*>& set) {
    return std::find(set.begin(), set.end(), active_) != set.end();
  };
  std::vector<OutOfRange> outside;
  if (shown(preset_set_)) {
    outside = FieldsOutOfRange(RangedRecord::kPreset, records_.preset, records_.device);
  } else if (shown(encoder_set_) || active_ == correction_page_) {
    outside = FieldsOutOfRange(RangedRecord::kDevice, records_.preset, records_.device);
  }
  if (outside.empty()) {
    return true;
  }
  QStringList lines{tr("Folgende Werte liegen außerhalb ihres Bereichs:")};
  for (const OutOfRange& entry : outside) {
    lines << OutOfRangeLine(entry);
  }
  lines << QString() << tr("Trotzdem senden?");
  QMessageBox box(QMessageBox::Warning, window()->windowTitle(), lines.join(QLatin1Char('\n')),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.button(QMessageBox::Yes)->setText(tr("Trotzdem senden"));
  box.button(QMessageBox::No)->setText(tr("Abbrechen"));
  // Enter, Escape and closing the box all come out as No, so sending takes a deliberate choice.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString MyPropertySheet::OutOfRangeLine(const OutOfRange& entry) {
  const RangedField& field = *entry.field;
  QString line;
  if (field.group != nullptr) {
    line = QCoreApplication::translate(field.context, field.group) + QLatin1Char(' ');
  }
  QString unit = QCoreApplication::translate(UnitContext(field), entry.unit.source);
  // An empty low means there are no limits to fill in, and the unit text stays as translated;
  // otherwise low and high replace %1 and %2.
  if (!entry.unit.low.empty()) {
    unit = unit.arg(QString::fromStdString(entry.unit.low), QString::fromStdString(entry.unit.high));
  }
  line += QCoreApplication::translate(field.context, field.label).remove(QLatin1Char('&')) +
          QLatin1Char(' ') + QString::fromStdString(entry.value) + QLatin1Char(' ') + unit.trimmed();
  return line;
}

// Runs when the tab has already switched, so active_ still names the page being left.
void MyPropertySheet::OnCurrentChanged(int index) {
  auto* entered = qobject_cast<PropertyPage*>(widget(index));
  if (entered == nullptr || entered == active_) {
    return;
  }
  if (active_ != nullptr && !active_->Leave()) {
    const QSignalBlocker blocker(this);
    // Goes back without a second round through this slot. active_ was not changed and nothing is
    // reloaded, so the refused input stays in its field for correction.
    setCurrentWidget(active_);
    return;
  }
  active_ = entered;
  // Loading comes after the old page has stored, so the new page sees what was just written to the
  // shared records.
  active_->Refresh();
}

}  // namespace tarvo::pages
