#include "setup/qt/function_dlg.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::setup {
namespace {

struct ReferenceRow {
  const char* function;
  const char* input;
  const char* leds_relays;
};

// The reference as the encoder's manual has it, including its own spellings;
// German only, as it always was.
constexpr ReferenceRow kRows[] = {
    {"manuell", "0 = keine Funktion", "0 = keine Funktion"},
    {"Preset", "1-8", "1-8"},
    {"Peak Limiter", "1 = An, 0 = Aus", "1 = An, 0 = Aus"},
    {"Mod Limiter", "1 = An, 0 = Aus", "1 = An, 0 = Aus"},
    {"Input", "0 = Aus, 1 = Analog, 2 = Digital, 3 = Auto", ""},
    {"UECP", "---", "Port 1-4, 0 = Alle"},
    {"Pilot", "0 = Aus, 1 = Sinus, 2 = Rechteck", ""},
    {"Rem. Timeout", "---", "1=An, 0=aus / ---"},
    {"Op. Mode", "0=S,1=M-L,2=M-R,3=Test", "--- / 0=S,1=M-L,2=M-R,3=Test"},
    {"UECP Warning", "---", "Port 1-n oder 0 alle ports"},
    {"Mod Monitor", "---",
     "--- /\n0=Ausfall analog links\n1=Ausfall analog rechts\n2=Ausfall digital links\n"
     "3=Ausfall digital rechts\n4=Ausfall analog min. 1 Kanal\n5=Ausfall digital min. 1 Kanal\n"
     "6=Ausfall analog alles\n7=Ausfall digital alles"},
    {"AES/EBU FrameLoss", "", "--- / 1= An, 0= Aus"},
};

}  // namespace

FunctionDlg::FunctionDlg(QWidget* parent) : QDialog(parent), table_(new QTableWidget(this)) {
  setObjectName(QStringLiteral("FunctionDlg"));
  setWindowTitle(QStringLiteral("Funktionen"));
  setModal(false);
  table_->setObjectName(QStringLiteral("functionTable"));
  table_->setAccessibleName(QStringLiteral("Bedeutung der Parameter je Funktion"));
  table_->setColumnCount(3);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Funktion"), QStringLiteral("Input"), QStringLiteral("LEDs / Relais")});
  table_->setRowCount(static_cast<int>(std::size(kRows)));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  int row = 0;
  for (const ReferenceRow& line : kRows) {
    int column = 0;
    for (const char* text : {line.function, line.input, line.leds_relays}) {
      auto* item = new QTableWidgetItem(QString::fromUtf8(text));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
      table_->setItem(row, column++, item);
    }
    ++row;
  }
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The whole table at once: it is short and fixed.
  const int width = table_->horizontalHeader()->length() + 2 * table_->frameWidth();
  const int height =
      table_->verticalHeader()->length() + table_->horizontalHeader()->height() + 2 * table_->frameWidth();
  table_->setFixedSize(width, height);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tarvo::setup
