/*
 * Surrounds a page's own Load and Store with what the tabs have in common: Enter stores the page,
 * Escape restores a field, and values outside their range are coloured. Refresh loads the controls
 * first, because the remembered texts and the colours are both taken from what the fields then
 * show. BindFields matches fields to ranges by name, and the later colouring passes work from the
 * list it builds.
 */
#include "config/pages/qt/property_page.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "config/pages/value_ranges.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {
namespace {

bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

PropertyPage::PropertyPage(const QString& title, device::ParameterRecords& records, PageHost& host,
                           QWidget* parent)
    : QWidget(parent), records_(records), host_(host), title_(title), frame_(new QGroupBox(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);
}

void PropertyPage::Refresh() {
  Load();
  RememberShownTexts();
  ColourRanges();
}

// Call this once, after construction: from the base constructor metaObject() would name
// PropertyPage and no range would match the derived page. A second call would list and connect
// each ranged field twice.
void PropertyPage::BindFields() {
  const QString context = QString::fromLatin1(metaObject()->className());
  for (controls::CMaskEdit* field : findChildren<controls::CMaskEdit*>()) {
    field->installEventFilter(this);
    for (const RangedField& range : RangedFields()) {
      if (context == QLatin1String(range.context) && field->objectName() == QLatin1String(range.field)) {
        // The entry's address is kept, so the range table must outlive the page.
        ranged_fields_.emplace_back(field, &range);
        connect(field, &QLineEdit::textChanged, this, [this, field, &range] { ColourRange(field, range); });
      }
    }
  }
}

bool PropertyPage::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<controls::CMaskEdit*>(watched);
  if (field == nullptr || event->type() != QEvent::KeyPress) {
    return QWidget::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // Enter on the number block carries the keypad modifier, which is masked out here; with Ctrl,
  // Alt or Shift held the key goes on as usual.
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!plain || (!IsEnter(key->key()) && key->key() != Qt::Key_Escape)) {
    return QWidget::eventFilter(watched, event);
  }
  // Taken here, so neither key reaches the main window.
  event->accept();
  if (IsEnter(key->key())) {
    // As leaving the page would store it; a refusal has shown its message
    // and put the focus into the refused field.
    if (Store()) {
      // From here on Escape returns to the text just stored, not to the one loaded.
      RememberShownTexts();
    }
  } else if (const auto shown = shown_texts_.constFind(field); shown != shown_texts_.constEnd()) {
    field->setText(*shown);
    field->selectAll();
  }
  return true;
}

void PropertyPage::RememberShownTexts() {
  shown_texts_.clear();
  for (const controls::CMaskEdit* field : findChildren<controls::CMaskEdit*>()) {
    shown_texts_.insert(field, field->text());
  }
}

void PropertyPage::ColourRange(controls::CMaskEdit* field, const RangedField& range) const {
  controls::PaintRangeColours(*field, true,
                              !IsTextOutsideRange(range, field->text().toStdString(), records_.device));
}

void PropertyPage::ColourRanges() const {
  for (const auto& [field, range] : ranged_fields_) {
    ColourRange(field, *range);
  }
}

}  // namespace tarvo::pages
