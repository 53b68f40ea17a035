#include "controls/qt/mask_edit.h"

#include <QClipboard>
#include <QColor>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::controls {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGrey(212, 208, 200);

// One key press of a row: text typed as it is, or a key with modifiers.
struct Press {
  QString text;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Press Type(const char* text) {
  return {QString::fromUtf8(text)};
}
Press Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {{}, key, modifiers};
}

void Send(CMaskEdit& edit, const std::vector<Press>& presses) {
  for (const Press& press : presses) {
    if (press.key == Qt::Key_unknown) {
      QTest::keyClicks(&edit, press.text);
    } else {
      QTest::keyClick(&edit, press.key, press.modifiers);
    }
  }
}

// The colour the field is painted with, right of any text.
QColor PaintedBackground(CMaskEdit& edit) {
  const QImage image = edit.grab().toImage();
  return image.pixelColor(image.width() - 6, image.height() / 2);
}

struct TypingRow {
  std::string name;
  QString allowed;
  std::vector<Press> presses;
  QString clipboard;  // before the presses
  QString text;       // afterwards
};

class MaskEditTypingTest : public ::testing::TestWithParam<TypingRow> {};

TEST_P(MaskEditTypingTest, TextAfterTyping) {
  const TypingRow& row = GetParam();
  QGuiApplication::clipboard()->setText(row.clipboard);
  CMaskEdit edit;
  edit.SetAllowedCharacters(row.allowed);
  Send(edit, row.presses);
  EXPECT_EQ(edit.text(), row.text);
}

const QString kDigits = QStringLiteral("0123456789");

INSTANTIATE_TEST_SUITE_P(
    Rows, MaskEditTypingTest,
    ::testing::Values(
        TypingRow{"letters dropped", kDigits, {Type("1a2B3")}, {}, "123"},
        TypingRow{"dot of the address field", kDigits + ".", {Type("10.0.0.1x")}, {}, "10.0.0.1"},
        TypingRow{"no filter takes everything", {}, {Type("1a2")}, {}, "1a2"},
        TypingRow{"backspace passes", kDigits, {Type("123"), Key(Qt::Key_Backspace)}, {}, "12"},
        TypingRow{
            "ctrl v pastes a letter", kDigits, {Type("1"), Key(Qt::Key_V, Qt::ControlModifier)}, "a", "1a"},
        TypingRow{"shift insert pastes a letter",
                  kDigits,
                  {Type("1"), Key(Qt::Key_Insert, Qt::ShiftModifier)},
                  "a",
                  "1a"},
        TypingRow{"ctrl x cuts",
                  kDigits,
                  {Type("12"), Key(Qt::Key_Left, Qt::ShiftModifier), Key(Qt::Key_X, Qt::ControlModifier)},
                  {},
                  "1"},
        TypingRow{"ctrl z dropped", kDigits, {Type("12"), Key(Qt::Key_Z, Qt::ControlModifier)}, {}, "12"},
        TypingRow{
            "ctrl z undoes without a filter", {}, {Type("12"), Key(Qt::Key_Z, Qt::ControlModifier)}, {}, ""},
        TypingRow{"cursor keys and delete pass",
                  kDigits,
                  {Type("123"), Key(Qt::Key_Home), Key(Qt::Key_Delete), Key(Qt::Key_End), Type("4")},
                  {},
                  "234"},
        TypingRow{"empty set changes nothing", {}, {Type("x")}, {}, "x"}),
    tarvo::test_support::RowName());

TEST(MaskEditTest, EmptySetKeepsAnActiveFilter) {
  CMaskEdit edit;
  edit.SetAllowedCharacters(QStringLiteral("0123456789"));
  edit.SetAllowedCharacters(QString());
  QTest::keyClicks(&edit, QStringLiteral("4x2"));
  EXPECT_EQ(edit.text(), QStringLiteral("42"));
}

TEST(MaskEditTest, CtrlCDroppedByTheFilter) {
  for (const bool filtered : {true, false}) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CMaskEdit edit;
    if (filtered) {
      edit.SetAllowedCharacters(QStringLiteral("0123456789"));
    }
    QTest::keyClicks(&edit, QStringLiteral("12"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              filtered ? QStringLiteral("before") : QStringLiteral("12"))
        << (filtered ? "filtered" : "unfiltered");
  }
}

// A filtered field must not swallow the keys its dialog acts on.
TEST(MaskEditTest, EnterReachesTheDialog) {
  QDialog dialog;
  auto* edit = new CMaskEdit(&dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(edit);
  layout->addWidget(ok);
  edit->SetAllowedCharacters(QStringLiteral("0123456789"));
  QSignalSpy clicked(ok, &QPushButton::clicked);
  dialog.show();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(clicked.count(), 1);
}

class MaskEditRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_.resize(120, 24);
    edit_.SetAllowedCharacters(QStringLiteral("0123456789"));
    edit_.SetIntegerRange(0, 65535);
  }

  // Compares what the field says and what it paints.
  void ExpectState(bool in_range, const QColor& colour, const char* when) {
    EXPECT_EQ(edit_.InRange(), in_range) << when;
    EXPECT_EQ(PaintedBackground(edit_), colour) << when;
  }

  CMaskEdit edit_;
};

TEST_F(MaskEditRangeTest, TypingOutOfRangeAndBack) {
  EXPECT_TRUE(edit_.HasRange());
  ExpectState(true, kWhite, "before typing");
  QTest::keyClicks(&edit_, QStringLiteral("7000"));
  ExpectState(true, kWhite, "7000");
  QTest::keyClicks(&edit_, QStringLiteral("0"));
  ExpectState(false, kRed, "70000");
  for (int n = 0; n < 5; ++n) {
    QTest::keyClick(&edit_, Qt::Key_Backspace);
  }
  ExpectState(true, kWhite, "emptied: counts as 0");
  QTest::keyClicks(&edit_, QStringLiteral("6553"));
  EXPECT_EQ(edit_.text(), QStringLiteral("6553"));
  ExpectState(true, kWhite, "6553");
}

TEST_F(MaskEditRangeTest, DeleteKeyAndProgramTextDoNotTest) {
  QTest::keyClicks(&edit_, QStringLiteral("70000"));
  ExpectState(false, kRed, "70000");
  QTest::keyClick(&edit_, Qt::Key_Home);
  QTest::keyClick(&edit_, Qt::Key_Delete);
  EXPECT_EQ(edit_.text(), QStringLiteral("0000"));
  ExpectState(false, kRed, "after Delete");
  edit_.setText(QStringLiteral("5"));
  ExpectState(false, kRed, "after setText");
  QTest::keyClicks(&edit_, QStringLiteral("1"));
  ExpectState(true, kWhite, "51 typed");
  edit_.setText(QStringLiteral("99999"));
  ExpectState(true, kWhite, "99999 put in by the program");
  // A dropped character is no typed character.
  QTest::keyClicks(&edit_, QStringLiteral("x"));
  ExpectState(true, kWhite, "letter dropped");
  QTest::keyClicks(&edit_, QStringLiteral("9"));
  ExpectState(false, kRed, "999999 typed");
}

TEST_F(MaskEditRangeTest, RangeSetAgainKeepsTheLastResult) {
  QTest::keyClicks(&edit_, QStringLiteral("70000"));
  edit_.SetIntegerRange(0, 100000);
  ExpectState(false, kRed, "before the next typed character");
  QTest::keyClicks(&edit_, QStringLiteral("0"));
  ExpectState(false, kRed, "700000");
  QTest::keyClick(&edit_, Qt::Key_Backspace);
  ExpectState(true, kWhite, "70000 in the wider range");
}

TEST(MaskEditColourTest, DisabledFieldIsGreyOnlyWithARange) {
  CMaskEdit with_range;
  CMaskEdit without_range;
  for (CMaskEdit* edit : {&with_range, &without_range}) {
    edit->resize(120, 24);
    edit->setText(QStringLiteral("70000"));
    edit->setEnabled(false);
  }
  with_range.SetIntegerRange(0, 65535);
  EXPECT_EQ(PaintedBackground(with_range), kGrey);
  EXPECT_EQ(PaintedBackground(without_range), kWhite);

  // Out of range and then disabled: grey wins.
  with_range.setEnabled(true);
  QTest::keyClicks(&with_range, QStringLiteral("0"));
  EXPECT_EQ(PaintedBackground(with_range), kRed);
  with_range.setEnabled(false);
  EXPECT_EQ(PaintedBackground(with_range), kGrey);
  with_range.setEnabled(true);
  EXPECT_EQ(PaintedBackground(with_range), kRed);
}

}  // namespace
}  // namespace tarvo::controls
