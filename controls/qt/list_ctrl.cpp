/*
 * A table with whole-row selection whose cells are edited in a line edit laid over the viewport.
 * mousePressEvent tells a second click on the current row from a first one and calls EditSubLabel,
 * which places a CInPlaceEdit and keeps it in editor_; at most one is open. Enter, Escape, loss of
 * focus, a click in the list and scrolling end the box through Finish, which hands the result to
 * OnEndOfEdit once. That clears editor_, writes the text unless cancelled and emits
 * LabelEditEnded.
 */
#include "controls/qt/list_ctrl.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace tarvo::controls {
namespace {

// A column narrower than this holds nothing one could edit.
constexpr int kMinimumEditableWidth = 5;
// The box starts this far right of the column's left edge and ends this far
// before the next column, so the grid line stays visible.
constexpr int kBoxLeftInset = 4;
constexpr int kBoxRightInset = 3;
// Room for the caret after the text when the box grows.
constexpr int kGrowthMargin = 5;

bool EndsTheBox(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// CInPlaceEdit

CInPlaceEdit::CInPlaceEdit(MyListCtrl& list, int row, int column, const QString& initial_text)
    : QLineEdit(list.viewport()), list_(list), row_(row), column_(column) {
  setObjectName(QStringLiteral("inPlaceEdit"));
  setFont(list.font());
  setText(initial_text);
  selectAll();
}

bool CInPlaceEdit::event(QEvent* event) {
  // Enter, Escape, Delete and Ctrl combinations belong to the box while it
  // has the focus: a surrounding dialog must neither close nor run a
  // shortcut on them.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (EndsTheBox(key) || key.key() == Qt::Key_Delete || (key.modifiers() & Qt::ControlModifier)) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
  if (EndsTheBox(*event)) {
    event->accept();
    // Set before the focus moves: setFocus can run focusOutEvent and Finish at once, and Finish
    // reads cancelled_.
    cancelled_ = event->key() == Qt::Key_Escape;
    // Handing the focus back ends the box; Finish covers a window that is
    // not active and so sends no focus events.
    list_.setFocus(Qt::OtherFocusReason);
    Finish();
    return;
  }
  QLineEdit::keyPressEvent(event);
  event->accept();
  GrowToText();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Finish();
}

// Ends the edit once, whichever event comes first. Hiding the box can take its focus and call this
// again, so finished_ is set beforehand; deleteLater is needed because the box's own event
// handlers may still be running.
void CInPlaceEdit::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  CellEditResult result{row_, column_, QString()};
  if (!cancelled_) {
    // An empty text is written too, so it must not read as "cancelled".
    result.text = text();
    if (result.text.isNull()) {
      result.text = QString(1, QChar(u' '));
      result.text.truncate(0);  // empty, but not null
    }
  }
  hide();
  deleteLater();
  list_.OnEndOfEdit(result);
}

// Widens the box but never narrows it. At x 100 and width 60, a text of 90 pixels wants 95; in a
// viewport 180 wide the right edge stops at 180, so the width becomes 80.
void CInPlaceEdit::GrowToText() {
  const int wanted = fontMetrics().horizontalAdvance(text()) + kGrowthMargin;
  if (wanted <= width()) {
    return;
  }
  const int right = std::min(x() + wanted, list_.viewport()->width());
  if (right > x() + width()) {
    resize(right - x(), height());
  }
}

// ---------------------------------------------------------------------------
// MyListCtrl

MyListCtrl::MyListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing goes through the second click or the caller's dialog only.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setShowGrid(true);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  // A column may be as narrow as its owner makes it.
  horizontalHeader()->setMinimumSectionSize(0);
}

// An open box is destroyed later, together with the viewport; marked as finished, it cannot call
// back into a list that is already gone if it loses the focus on the way.
MyListCtrl::~MyListCtrl() {
  if (editor_ != nullptr) {
    editor_->finished_ = true;
  }
}

// The heading's alignment is also the one that new cells of the column take in SetItemText. An
// index out of range is clamped: 9 in a list of 3 columns appends at 3.
void MyListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment format, int width) {
  column = std::clamp(column, 0, columnCount());
  insertColumn(column);
  auto* header = new QTableWidgetItem(heading);
  header->setTextAlignment((format & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  setHorizontalHeaderItem(column, header);
  setColumnWidth(column, width);
}

int MyListCtrl::InsertItem(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  SetItemText(row, 0, text);
  return row;
}

// A cell is created when first written, without ItemIsEditable so that Qt's own editor does not
// open on it; later writes change just the text.
bool MyListCtrl::SetItemText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
    return false;
  }
  QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr) {
    cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const QTableWidgetItem* header = horizontalHeaderItem(column);
    const Qt::Alignment format =
        header != nullptr ? Qt::Alignment(header->textAlignment()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    cell->setTextAlignment(format | Qt::AlignVCenter);
    setItem(row, column, cell);
  }
  cell->setText(text);
  return true;
}

QString MyListCtrl::GetItemText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

void MyListCtrl::DeleteAllItems() {
  setRowCount(0);
}

// One selected row yields an index per column, in no promised order, so the smallest row is taken;
// -1 when nothing is selected.
int MyListCtrl::FirstSelectedRow() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
    if (first == -1 || index.row() < first) {
      first = index.row();
    }
  }
  return first;
}

int MyListCtrl::HitTestWithColumn(const QPoint& point, int* column) const {
  if (column != nullptr) {
    *column = 0;
  }
  // rowAt gives -1 for an empty list. One row more than a page is tested, for a row cut off at the
  // bottom: 200 pixels at 20 each from row 5 tests rows 5 to 15.
  const int top = std::max(rowAt(0), 0);
  const int rows_per_page =
      std::max(viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1), 1);
  const int last = std::min(top + rows_per_page, rowCount() - 1);
  int full_width = 0;
  for (int c = 0; c < columnCount(); ++c) {
    full_width += columnWidth(c);
  }
  const int row_left = -horizontalOffset();
  for (int row = top; row <= last; ++row) {
    const QRect bounds(row_left, rowViewportPosition(row), full_width, rowHeight(row));
    if (!bounds.contains(point)) {
      continue;
    }
    int left = row_left;
    for (int c = 0; c < columnCount(); ++c) {
      const int width = columnWidth(c);
      if (point.x() >= left && point.x() <= left + width) {
        if (column != nullptr) {
          *column = c;
        }
        break;
      }
      left += width;
    }
    return row;
  }
  return -1;
}

CInPlaceEdit* MyListCtrl::EditSubLabel(int row, int column) {
  if (row < 0 || row >= rowCount()) {
    return nullptr;
  }
  // Done before the column is checked, so the row comes into view even when nothing can be edited.
  // Scrolling here also ends an open box.
  scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
  if (column < 1 || column >= columnCount() || columnWidth(column) < kMinimumEditableWidth) {
    return nullptr;
  }
  if (editor_ != nullptr) {
    editor_->Finish();
  }
  int offset = 0;
  for (int c = 0; c < column; ++c) {
    offset += columnWidth(c);
  }
  const QRect client = viewport()->rect();
  int row_left = -horizontalOffset();
  // A column that starts outside the viewport is scrolled to its left edge: offset 300 in a
  // viewport 200 wide moves the bar from 0 to 300. The bar may stop sooner at its maximum, so
  // row_left is read again.
  if (row_left + offset < 0 || row_left + offset > client.right()) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + row_left + offset);
    row_left = -horizontalOffset();
  }
  const QTableWidgetItem* header = horizontalHeaderItem(column);
  const Qt::Alignment format =
      header != nullptr ? Qt::Alignment(header->textAlignment()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;

  const int left = row_left + offset + kBoxLeftInset;
  const int right = std::min(left + columnWidth(column) - kBoxRightInset, client.right());
  const int top = rowViewportPosition(row);

  auto* box = new CInPlaceEdit(*this, row, column, GetItemText(row, column));
  box->setAlignment(format | Qt::AlignVCenter);
  box->setGeometry(left, top, std::max(right - left, 1), rowHeight(row));
  editor_ = box;
  box->show();
  box->setFocus(Qt::MouseFocusReason);
  return box;
}

void MyListCtrl::OnEndOfEdit(const CellEditResult& result) {
  // Cleared first, so a slot of LabelEditEnded can open the next box.
  editor_ = nullptr;
  if (!result.Cancelled()) {
    SetItemText(result.row, result.column, result.text);
  }
  emit LabelEditEnded(result);
}

void MyListCtrl::mousePressEvent(QMouseEvent* event) {
  // A click anywhere in the list takes the focus from an open box.
  if (editor_ != nullptr) {
    editor_->Finish();
  }
  // Read before the base class handles the press and changes the selection. A first click on row 3
  // only selects it; another in column 2 finds it remembered and current and, with edit_labels_
  // set, opens the box.
  const int remembered = FirstSelectedRow();
  const bool remembered_was_current = remembered != -1 && currentIndex().row() == remembered;
  QTableWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) {
    return;
  }
  int column = 0;
  const int row = HitTestWithColumn(event->position().toPoint(), &column);
  if (row == -1 || row != remembered) {
    return;
  }
  if (!remembered_was_current || column == 0) {
    selectRow(row);
    setCurrentIndex(model()->index(row, column));
  } else if (edit_labels_) {
    EditSubLabel(row, column);
  }
}

void MyListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  // Emitted below the last row too and without a cell; a listener can ask FirstSelectedRow, which
  // may be -1.
  emit DoubleClicked();
}

void MyListCtrl::scrollContentsBy(int dx, int dy) {
  // Scrolling would leave the box over the wrong cell; it ends first.
  if (editor_ != nullptr) {
    // Moving the focus normally finishes the box through focusOutEvent and clears editor_, hence
    // the second test.
    setFocus(Qt::OtherFocusReason);
    if (editor_ != nullptr) {
      editor_->Finish();
    }
  }
  QTableWidget::scrollContentsBy(dx, dy);
}

}  // namespace tarvo::controls
