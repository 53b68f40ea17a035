/*
 * Reads and sets the encoder's clock, using either the PC's time or a date and time entered by
 * hand. Sending gathers the values in ClockToSend, which yields nothing for a year the encoder
 * cannot hold, and hands them to the host; reading goes the other way, from the host through
 * ShowClock into the pickers. Both work directly through the host and leave the parameter records
 * alone. The date picker handles year digits itself so that two of them are enough.
 */
#include "config/pages/qt/rtc_prop.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "config/pages/page_rules.h"

namespace tarvo::pages {
namespace {

// A date picker that shows four-digit years but still takes the two digits
// the encoder counts in: "31" typed into the year makes 2031, where the
// picker alone would make the year 31 and refuse it.
class ClockDateEdit : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  // Collects the digits typed into the year section and leaves everything else to the picker. A
  // key that is not a plain digit, or a digit in another section, ends the year begun so far;
  // digits from the number block count as plain.
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.front().isDigit() &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!digit || currentSection() != QDateTimeEdit::YearSection) {
      year_digits_.clear();
      QDateEdit::keyPressEvent(event);
      return;
    }
    if (year_digits_.empty()) {
      // Kept at the first digit, because ShowYear changes date() while the year is still being
      // typed.
      year_before_ = date().year();
    }
    year_digits_ += text.toStdString();
    if (const std::optional<int> year = YearOfTypedDigits(year_digits_)) {
      // After "31" the picker shows 2031 at once, but the digits stay collected in case the user
      // is typing all four.
      ShowYear(*year);
    } else if (year_digits_.size() >= 4) {
      // "19" showed 2019 for a moment; "1931" is refused as a whole.
      ShowYear(year_before_);
    }
    if (year_digits_.size() >= 4) {
      // After four digits the next one begins a new year.
      year_digits_.clear();
    }
    event->accept();
  }
  // A year is typed anew after the picker was left or clicked.
  void focusOutEvent(QFocusEvent* event) override {
    year_digits_.clear();
    QDateEdit::focusOutEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    year_digits_.clear();
    QDateEdit::mousePressEvent(event);
  }

 private:
  void ShowYear(int year) {
    const QDate shown = date();
    // Keeps the day within the new month's length: 29 February 2028 with the year 2031 becomes 28
    // February, where 29 February 2031 would be no valid date.
    const int day = std::min(shown.day(), QDate(year, shown.month(), 1).daysInMonth());
    setDate(QDate(year, shown.month(), day));
    // Keeps the year section current, so the next digit is collected here too.
    setSelectedSection(QDateTimeEdit::YearSection);
  }

  std::string year_digits_;
  int year_before_ = kFirstClockYear;
};

// The locale's short date with the year in four digits, so a year never
// reads as a century the encoder cannot hold.
QString FourDigitYearFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // Matches a whole run of y, so "dd.MM.yy" becomes "dd.MM.yyyy" and a year that already has four
  // stays at four.
  static const QRegularExpression year(QStringLiteral("y+"));
  format.replace(year, QStringLiteral("yyyy"));
  return format;
}

}  // namespace

RTCProp::RTCProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Echtzeit Uhr"), records, host, parent),
      pc_time_(new QRadioButton(tr("P&C Zeit"), this)),
      manual_(new QRadioButton(tr("&Manuell"), this)),
      date_(new ClockDateEdit(this)),
      time_(new QTimeEdit(this)),
      offset_label_(new QLabel(tr("&Offset ( h ):"), this)),
      offset_(new QComboBox(this)),
      read_(new QPushButton(tr("E&inlesen"), this)),
      send_(new QPushButton(tr("Se&nden"), this)) {
  setObjectName(QStringLiteral("RTCProp"));
  Frame()->setTitle(tr("Datum / Zeit"));
  pc_time_->setObjectName(QStringLiteral("pcTime"));
  manual_->setObjectName(QStringLiteral("manual"));
  date_->setObjectName(QStringLiteral("date"));
  time_->setObjectName(QStringLiteral("time"));
  offset_->setObjectName(QStringLiteral("offset"));
  read_->setObjectName(QStringLiteral("readClock"));
  send_->setObjectName(QStringLiteral("sendClock"));

  auto* source = new QButtonGroup(this);
  source->addButton(pc_time_);
  source->addButton(manual_);
  date_->setDisplayFormat(FourDigitYearFormat());
  date_->setMinimumDate(QDate(kFirstClockYear, 1, 1));
  date_->setMaximumDate(QDate(kLastClockYear, 12, 31));
  date_->setAlignment(Qt::AlignRight);
  time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  time_->setAlignment(Qt::AlignRight);
  const QDateTime now = QDateTime::currentDateTime();
  date_->setDate(now.date());
  time_->setTime(now.time());
  // Items are added in entry order, so a list index is the entry number that OffsetCodeOfEntry and
  // EntryOfOffsetCode work with.
  for (int entry = 0; entry < kOffsetEntryCount; ++entry) {
    offset_->addItem(QString::fromStdString(OffsetEntryText(entry)));
  }
  offset_->setCurrentIndex(kZeroOffsetEntry);
  offset_label_->setBuddy(offset_);
  // The encoder keeps local time; its offset is read and sent back as it
  // is, but not offered for editing.
  offset_label_->hide();
  offset_->hide();

  auto* date_label = new QLabel(tr("Da&tum:"), this);
  date_label->setBuddy(date_);
  auto* time_label = new QLabel(tr("&Zeit:"), this);
  time_label->setBuddy(time_);

  auto* grid = new QGridLayout;
  grid->addWidget(pc_time_, 0, 0, 1, 2);
  grid->addWidget(manual_, 1, 0, 1, 2);
  grid->addWidget(date_label, 2, 0);
  grid->addWidget(date_, 2, 1);
  grid->addWidget(time_label, 3, 0);
  grid->addWidget(time_, 3, 1);
  grid->addWidget(offset_label_, 4, 0);
  grid->addWidget(offset_, 4, 1);
  grid->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(read_);
  buttons->addWidget(send_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(Frame());
  layout->addLayout(grid);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  layout->addStretch(1);

  pc_time_->setChecked(true);
  // setChecked() does not emit clicked, so the fields are locked by a direct call.
  SetManualEntry(false);
  connect(pc_time_, &QRadioButton::clicked, this, [this] { SetManualEntry(false); });
  connect(manual_, &QRadioButton::clicked, this, [this] { SetManualEntry(true); });
  connect(send_, &QPushButton::clicked, this, &RTCProp::Send);
  connect(read_, &QPushButton::clicked, this, &RTCProp::Read);
}

void RTCProp::SetManualEntry(bool manual) {
  date_->setEnabled(manual);
  time_->setEnabled(manual);
  offset_->setEnabled(manual);
}

// The PC's time is taken at the moment of sending and goes out with offset code 0. A manual time
// takes its offset from the hidden list, which stands at the zero entry until a clock is read.
std::optional<device::ClockValues> RTCProp::ClockToSend() const {
  // Read once as a whole, so date and time cannot come from different sides of midnight.
  QDateTime when = QDateTime::currentDateTime();
  int offset_code = 0;
  if (!pc_time_->isChecked()) {
    when = QDateTime(date_->date(), time_->time());
    offset_code = OffsetCodeOfEntry(offset_->currentIndex());
  }
  const QDate date = when.date();
  const QTime time = when.time();
  return ClockValuesToSend(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                           offset_code);
}

void RTCProp::ShowClock(const device::ClockValues& clock) {
  // A picker keeps its date when given no date (a failed read gives day 0).
  const QDate date(ShownClockYear(clock.Year), clock.Month, clock.Day);
  if (date.isValid()) {
    date_->setDate(date);
  }
  // Numbers that form no time of day, such as hour 24, are shown as 00:00:00.
  const QTime time(clock.Hour, clock.Minute, clock.Second);
  time_->setTime(time.isValid() ? time : QTime(0, 0));
  // A code without an entry in the list clears the selection.
  offset_->setCurrentIndex(EntryOfOffsetCode(clock.OffsetCode).value_or(-1));
}

void RTCProp::Send() {
  const std::optional<device::ClockValues> clock = ClockToSend();
  if (!clock) {
    // Only the PC's own clock can get here: the picker holds no other years.
    QMessageBox::warning(this, window()->windowTitle(),
                         tr("Die Uhr des Encoders kann nur die Jahre %1 bis %2 halten.")
                             .arg(kFirstClockYear)
                             .arg(kLastClockYear));
    return;
  }
  host_.SetClock(*clock);
}

void RTCProp::Read() {
  // Stays all zero when the read fails, since GetClock fills it only on success. ShowClock then
  // keeps the date shown, because month 0 and day 0 form none, and sets the time to 00:00:00.
  device::ClockValues clock{0, 0, 0, 0, 0, 0, 0};
  host_.GetClock(clock);
  ShowClock(clock);
}

}  // namespace tarvo::pages
