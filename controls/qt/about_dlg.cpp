/*
 * Builds the whole about box in the constructor: the icon beside the text lines, OK below. The
 * widgets are children of the dialog, which frees them.
 */
#include "controls/qt/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo::controls {

CAboutDlg::CAboutDlg(const AboutText& text, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(text.title);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  // 48 by 48 is an upper bound: QIcon scales larger images down but does not enlarge smaller ones.
  icon->setPixmap(QIcon(text.icon).pixmap(48, 48));
  icon->setAccessibleName(text.icon_name);
  auto* version = new QLabel(text.version, this);
  version->setObjectName(QStringLiteral("version"));
  auto* lines = new QVBoxLayout;
  lines->addWidget(version);
  // Without a description no label is made, so a search for the object name "description" finds
  // nothing.
  if (!text.description.isEmpty()) {
    auto* description = new QLabel(text.description, this);
    description->setObjectName(QStringLiteral("description"));
    lines->addWidget(description);
  }
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(lines, 1);
  top->setSpacing(16);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(tr("OK"));
  ok->setObjectName(QStringLiteral("ok"));
  ok->setAccessibleName(ok->text());
  // The button box only emits accepted; this connection is what closes the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace tarvo::controls
