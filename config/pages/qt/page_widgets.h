#pragma once

// Small helpers the data pages share to build and bind their controls.

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "config/device/field_table.h"
#include "config/pages/preset_fields.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages::widgets {

// A numeric field with its allowed characters and length.
inline controls::CMaskEdit* NumberField(const char* name, FieldInput input, QWidget* parent) {
  auto* field = new controls::CMaskEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->SetAllowedCharacters(QString::fromLatin1(input.allowed));
  field->setMaxLength(input.max_length);
  field->setAlignment(Qt::AlignRight);
  // Room for the longest text the field takes, and no more.
  field->setFixedWidth(
      field->fontMetrics().horizontalAdvance(QString(input.max_length + 2, QLatin1Char('8'))) + 12);
  return field;
}

// A drop-down list of translated entries (context "PresetFields").
inline QComboBox* DropDown(const char* name, std::span<const char* const> entries, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  for (const char* entry : entries) {
    list->addItem(QCoreApplication::translate("PresetFields", entry));
  }
  return list;
}

// A label naming `field`; its mnemonic moves the focus there.
inline QLabel* Buddy(const QString& text, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(field);
  return label;
}

inline QLabel* UnitText(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

inline std::string Text(const QLineEdit* field) {
  return field->text().toStdString();
}
inline void Show(QLineEdit* field, const std::string& text) {
  field->setText(QString::fromStdString(text));
}

// Selects the entry of an index field, or nothing for an index the list lacks.
inline void Select(QComboBox* list, int index) {
  list->setCurrentIndex(EntryOfIndex(index, list->count()));
}

inline QString UnitLabelText(const UnitLabel& label) {
  QString text = QCoreApplication::translate("PresetFields", label.source);
  if (!label.low.empty()) {
    text = text.arg(QString::fromStdString(label.low), QString::fromStdString(label.high));
  }
  return text;
}

// Keyboard order as listed, top to bottom.
inline void ChainTabOrder(std::initializer_list<QWidget*> order) {
  QWidget* previous = nullptr;
  for (QWidget* widget : order) {
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    }
    previous = widget;
  }
}

// One "label, field, unit" row of a page's form.
inline void AddRow(QGridLayout* grid, int row, QLabel* label, QWidget* field, QWidget* unit = nullptr) {
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
  if (unit != nullptr) {
    grid->addWidget(unit, row, 2);
  }
}

// What the preset pages build their forms from.

// The page's form inside its frame, pushed to the top left.
inline QGridLayout* FormIn(QWidget* frame) {
  auto* layout = new QVBoxLayout(frame);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(3, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  return grid;
}

// A numeric field's label and unit text as the field table holds them,
// translated in the context of its page.
inline QString FieldLabel(std::string_view field) {
  const device::FieldRow* row = device::FindFieldRow(field);
  return QCoreApplication::translate(row->context, row->label);
}
inline QString FieldUnit(std::string_view field) {
  const device::FieldRow* row = device::FindFieldRow(field);
  return QCoreApplication::translate(row->context, row->unit);
}

inline QRadioButton* Radio(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Buttons of one choice: exclusive among themselves only. The group lives
// as long as `owner`, its parent.
inline void Group(std::initializer_list<QRadioButton*> buttons, QObject* owner) {
  auto* group = new QButtonGroup;
  group->setParent(owner);
  for (QRadioButton* button : buttons) {
    group->addButton(button);
  }
}

inline QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) {
    row->addWidget(widget);
  }
  row->addStretch(1);
  return row;
}

// A pair of "An"/"Aus" buttons shows a flag: the first one for non-zero.
inline void ShowFlag(int flag, QRadioButton* on, QRadioButton* off) {
  (flag != 0 ? on : off)->setChecked(true);
}

}  // namespace tarvo::pages::widgets
