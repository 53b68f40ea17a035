// The report-view list of both programs whose cells can be edited: a table
// of rows and columns (column 0 names the row, the others hold values) that
// finds the cell under the mouse and, when label editing is switched on,
// opens a small edit box over a cell of column 1 or later.
//
// Editing starts with a second click on a value cell of the row that is
// already selected and focused; the first click only selects the row, and a
// click in column 0 never edits. The box (CInPlaceEdit) ends itself when it
// loses the keyboard focus: Enter, Escape, a click elsewhere or scrolling the
// list. Escape leaves the cell as it was; every other end writes the box's
// text into the cell, also an empty one, and then the list emits
// LabelEditEnded.
//
// Without label editing (the default) the list never opens a box; a caller
// that edits values in a dialog listens to DoubleClicked instead.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTableWidget>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace tarvo::controls {

class MyListCtrl;

// What the in-place box reports when it closes: the cell and the text, or
// no text (a null QString) when the user cancelled with Escape.
struct CellEditResult {
  int row = -1;
  int column = -1;
  QString text;  // null when cancelled
  bool Cancelled() const { return text.isNull(); }
};

// The edit box over one cell. Created by MyListCtrl::EditSubLabel as a
// child of the list's viewport with the cell's text selected and the
// keyboard focus; it deletes itself after reporting to the list.
class CInPlaceEdit : public QLineEdit {
  Q_OBJECT

 public:
  CInPlaceEdit(MyListCtrl& list, int row, int column, const QString& initial_text);

  int Row() const { return row_; }
  int Column() const { return column_; }
  bool WasCancelled() const { return cancelled_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class MyListCtrl;
  // Reports to the list once and schedules the box's deletion.
  void Finish();
  void GrowToText();

  MyListCtrl& list_;
  int row_;
  int column_;
  bool cancelled_ = false;
  bool finished_ = false;
};

class MyListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit MyListCtrl(QWidget* parent = nullptr);
  // An open box is dropped without writing its text.
  ~MyListCtrl() override;

  // Columns and rows as a report-view list knows them. `format` aligns the
  // column's texts (left, right or centred) and the in-place box over them.
  void InsertColumn(int column, const QString& heading, Qt::Alignment format, int width);
  // Inserts a row at `row` (clamped to the row count) with `text` in column
  // 0; answers the row's index.
  int InsertItem(int row, const QString& text);
  // False for a cell that does not exist.
  bool SetItemText(int row, int column, const QString& text);
  // Empty for a cell that does not exist.
  QString GetItemText(int row, int column) const;
  void DeleteAllItems();
  // The first selected row from the top, or -1.
  int FirstSelectedRow() const;

  // The edit-labels style: only with it does a second click open a box.
  void SetEditLabels(bool on) { edit_labels_ = on; }
  bool EditLabels() const { return edit_labels_; }

  // The row under `point` (viewport coordinates) or -1; `column` (may be
  // null) receives the column under it, 0 when no column is there.
  int HitTestWithColumn(const QPoint& point, int* column) const;

  // Opens the in-place box over (row, column). Answers nothing when the
  // row does not exist, the column does not exist or is 0, or the column is
  // narrower than 5 pixels. Scrolls the list sideways when the column lies
  // outside the visible part.
  CInPlaceEdit* EditSubLabel(int row, int column);
  // The open box, or null.
  CInPlaceEdit* ActiveEditor() const { return editor_; }

 signals:
  // The in-place box closed. The cell has already been written unless the
  // edit was cancelled.
  void LabelEditEnded(const tarvo::controls::CellEditResult& result);
  // A double click anywhere in the list, on a row or not.
  void DoubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class CInPlaceEdit;
  // The box's end-of-edit report.
  void OnEndOfEdit(const CellEditResult& result);

  bool edit_labels_ = false;
  QPointer<CInPlaceEdit> editor_;
};

}  // namespace tarvo::controls
