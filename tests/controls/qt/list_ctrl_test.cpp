// The editable list: which clicks open the in-place box, how it ends, what
// reaches the cell; and the one-value dialog.
#include "controls/qt/list_ctrl.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include <gtest/gtest.h>

#include "controls/qt/edit_value_dlg.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::controls {
namespace {

class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.InsertColumn(0, QStringLiteral("Nr"), Qt::AlignLeft, 40);
    list_.InsertColumn(1, QStringLiteral("Wert"), Qt::AlignRight, 120);
    list_.InsertColumn(2, QStringLiteral("Schmal"), Qt::AlignLeft, 4);
    for (int row = 0; row < 30; ++row) {
      list_.InsertItem(row, QString::number(row + 1));
      list_.SetItemText(row, 1, QStringLiteral("v%1").arg(row));
    }
    list_.SetEditLabels(true);
    list_.resize(300, 200);
    list_.show();
    QApplication::setActiveWindow(&list_);
    QObject::connect(&list_, &MyListCtrl::LabelEditEnded,
                     [this](const CellEditResult& result) { results_.push_back(result); });
  }

  QPoint Cell(int row, int column) { return list_.visualRect(list_.model()->index(row, column)).center(); }
  void Click(int row, int column) {
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, Cell(row, column));
  }

  MyListCtrl list_;
  std::vector<CellEditResult> results_;
};

TEST_F(ListCtrlTest, OnlyASecondClickOnAValueCellOfTheFocusedRowOpensTheBox) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> clicks;  // (row, column)
    bool opens;
  };
  const Row rows[] = {
      {"one click selects only", {{3, 1}}, false},
      {"second click on a value cell edits", {{3, 1}, {3, 1}}, true},
      {"second click in column 0 only re-selects", {{3, 0}, {3, 0}}, false},
      {"second click on another row selects that row", {{3, 1}, {4, 1}}, false},
      {"a column narrower than 5 pixels is not edited", {{3, 1}, {3, 2}}, false},
  };
  for (const Row& row : rows) {
    list_.clearSelection();
    list_.setCurrentIndex({});
    for (const auto& [r, c] : row.clicks) {
      Click(r, c);
    }
    EXPECT_EQ(list_.ActiveEditor() != nullptr, row.opens) << row.name;
    EXPECT_EQ(list_.FirstSelectedRow(), row.clicks.back().first) << row.name;
    if (list_.ActiveEditor() != nullptr) {
      QTest::keyClick(list_.ActiveEditor(), Qt::Key_Escape);
    }
  }
}

TEST_F(ListCtrlTest, WithoutTheEditLabelsStyleNoClickOpensABox) {
  list_.SetEditLabels(false);
  Click(2, 1);
  Click(2, 1);
  Click(2, 1);
  EXPECT_EQ(list_.ActiveEditor(), nullptr);
}

TEST_F(ListCtrlTest, EnterAndEscapeEndTheBoxAsTheyShould) {
  struct Row {
    const char* name;
    const char* typed;
    Qt::Key end;
    const char* cell;
    bool cancelled;
  };
  const Row rows[] = {
      {"Enter writes the text", "42", Qt::Key_Return, "42", false},
      {"Enter writes an empty text too", "", Qt::Key_Enter, "", false},
      {"Escape leaves the cell", "42", Qt::Key_Escape, "v5", true},
  };
  for (const Row& row : rows) {
    list_.SetItemText(5, 1, QStringLiteral("v5"));
    results_.clear();
    CInPlaceEdit* box = list_.EditSubLabel(5, 1);
    ASSERT_NE(box, nullptr) << row.name;
    EXPECT_EQ(box->text(), "v5");
    EXPECT_EQ(box->selectedText(), "v5") << "the text starts selected";
    EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << "as the column";
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromLatin1(row.typed));
    QTest::keyClick(box, row.end);
    EXPECT_EQ(list_.ActiveEditor(), nullptr) << row.name;
    EXPECT_EQ(list_.GetItemText(5, 1), row.cell) << row.name;
    ASSERT_EQ(results_.size(), 1U) << row.name;
    EXPECT_EQ(results_[0].row, 5);
    EXPECT_EQ(results_[0].column, 1);
    EXPECT_EQ(results_[0].Cancelled(), row.cancelled) << row.name;
  }
}

TEST_F(ListCtrlTest, ClickElsewhereOrScrollingWritesTheText) {
  CInPlaceEdit* box = list_.EditSubLabel(1, 1);
  ASSERT_NE(box, nullptr);
  box->setText(QStringLiteral("clicked away"));
  Click(8, 0);
  EXPECT_EQ(list_.GetItemText(1, 1), "clicked away");

  box = list_.EditSubLabel(2, 1);
  ASSERT_NE(box, nullptr);
  box->setText(QStringLiteral("scrolled"));
  list_.verticalScrollBar()->setValue(list_.verticalScrollBar()->value() + 3);
  EXPECT_EQ(list_.ActiveEditor(), nullptr);
  EXPECT_EQ(list_.GetItemText(2, 1), "scrolled");
  EXPECT_EQ(results_.size(), 2U) << "one notice per box";
}

TEST_F(ListCtrlTest, TheBoxGrowsWithItsTextUpToTheListsEdge) {
  CInPlaceEdit* box = list_.EditSubLabel(0, 1);
  ASSERT_NE(box, nullptr);
  const int start_width = box->width();
  QTest::keyClicks(box, QStringLiteral("a much longer text than the column"));
  EXPECT_GT(box->width(), start_width);
  QTest::keyClicks(box, QString(200, QLatin1Char('x')));
  EXPECT_LE(box->geometry().right(), list_.viewport()->width());
  EXPECT_EQ(box->x() + box->width(), list_.viewport()->width()) << "stops at the edge, then the text scrolls";
}

TEST_F(ListCtrlTest, HitTestFindsRowAndColumn) {
  int column = -1;
  EXPECT_EQ(list_.HitTestWithColumn(Cell(2, 1), &column), 2);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(list_.HitTestWithColumn(Cell(0, 0), &column), 0);
  EXPECT_EQ(column, 0);
  // Right of the last column no row is hit.
  EXPECT_EQ(list_.HitTestWithColumn(QPoint(250, Cell(0, 0).y()), &column), -1);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(list_.EditSubLabel(99, 1), nullptr);
  EXPECT_EQ(list_.EditSubLabel(0, 0), nullptr);
  EXPECT_EQ(list_.EditSubLabel(0, 3), nullptr);
}

TEST(EditValueDlg, LabelReplacedCaptionKeptFilteredAndCut) {
  CEditValueDlg dialog;
  dialog.SetTexts(QStringLiteral("Korrekturwert"), QStringLiteral("0.5"));
  dialog.SetAllowedCharacters(QStringLiteral("0123456789.,"));
  EXPECT_EQ(dialog.windowTitle(), "Bearbeiten");
  EXPECT_EQ(dialog.findChild<QLabel*>("valueLabel")->text(), "Korrekturwert");
  EXPECT_EQ(dialog.ValueEdit().text(), "0.5");
  dialog.ValueEdit().clear();
  QTest::keyClicks(&dialog.ValueEdit(), QStringLiteral("-2,5x"));
  EXPECT_EQ(dialog.ValueEdit().text(), "2,5");
  EXPECT_TRUE(dialog.Value().isEmpty()) << "nothing before OK";
  dialog.findChild<QPushButton*>("ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Value(), "2,5");

  CEditValueDlg long_value;
  long_value.SetTexts(QStringLiteral("Wert"), QString(300, QLatin1Char('9')));
  EXPECT_EQ(long_value.ValueEdit().text().size(), CEditValueDlg::kMaxValueLength);
  long_value.accept();
  EXPECT_EQ(long_value.Value().size(), CEditValueDlg::kMaxResultLength);
}

}  // namespace
}  // namespace tarvo::controls
