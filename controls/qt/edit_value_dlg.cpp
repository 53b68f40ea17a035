/*
 * Builds a dialog around one filtered field and hands its text out only through OK. SetTexts and
 * SetAllowedCharacters prepare the field before the dialog runs; accept then copies the text into
 * result_, which Cancel leaves untouched.
 */
#include "controls/qt/edit_value_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/qt/mask_edit.h"

namespace tarvo::controls {
namespace {

// Wide enough for a number with nine decimals and a few more digits.
constexpr int kFieldWidth = 230;

}  // namespace

CEditValueDlg::CEditValueDlg(QWidget* parent)
    : QDialog(parent), label_(new QLabel(tr("Wert:"), this)), edit_(new CMaskEdit(this)) {
  setObjectName(QStringLiteral("editValueDlg"));
  setWindowTitle(tr("Bearbeiten"));
  label_->setObjectName(QStringLiteral("valueLabel"));
  label_->setBuddy(edit_);
  edit_->setObjectName(QStringLiteral("value"));
  edit_->setMinimumWidth(kFieldWidth);

  auto* data_group = new QGroupBox(tr("Daten"), this);
  auto* data_layout = new QVBoxLayout(data_group);
  data_layout->addWidget(label_);
  data_layout->addWidget(edit_);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  // The default button is the one the dialog presses on Enter.
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Abbrechen"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  connect(ok, &QPushButton::clicked, this, &CEditValueDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CEditValueDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addStretch(1);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(data_group);
  layout->addLayout(buttons);
  setTabOrder(edit_, ok);
  setTabOrder(ok, cancel);
}

// Both texts are cut at the end: a label of 300 characters keeps its first 254. An empty label
// stays empty and does not bring "Wert:" back.
void CEditValueDlg::SetTexts(const QString& label, const QString& value) {
  label_->setText(label.left(kMaxLabelLength));
  edit_->setText(value.left(kMaxValueLength));
}

void CEditValueDlg::SetAllowedCharacters(const QString& allowed) {
  edit_->SetAllowedCharacters(allowed);
}

// The text is stored before QDialog::accept, so Value() is already filled when the accepted signal
// goes out and exec returns.
void CEditValueDlg::accept() {
  result_ = edit_->text().left(kMaxResultLength);
  QDialog::accept();
}

}  // namespace tarvo::controls
